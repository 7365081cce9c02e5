/*
 * gamma_left: one draw from the gamma distribution with shape a and rate b
 * restricted to [t, inf). On y = x / t, with b' = b t, the target on
 * [1, inf) is f(y) = y^(a-1) exp(-b' y).
 *
 * a < 1: the proposal is 1 + Exp(b'), proportional to exp(-b' y); the ratio
 * f / g = y^(a-1) is at most 1 on [1, inf) and is the acceptance
 * probability.
 *
 * a >= 1, n = floor(a), c = a - n: the proposal is y^(n-1) exp(-beta y)
 * (gamma_left_mix), the ratio h(y) = y^c exp(-(b' - beta) y).
 *   a >= b': beta = n b' / a, so b' - beta = c b' / a and h peaks at
 *     y = a / b' >= 1 with h = (a / b')^c exp(-c); the acceptance
 *     probability is exp(c (log r - r + 1)) with r = y b' / a.
 *   a < b': beta = b' - a + n, so b' - beta = c and h decreases on [1, inf)
 *     from h(1) = exp(-c); the acceptance probability is
 *     exp(c (log y - y + 1)).
 * For a whole a both are 1, so the first candidate is accepted.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "truncated_internal.h"

/* Below this expected acceptance the a < 1 construction would need
 * thousands of candidates per draw (a tiny b' makes the target nearly a
 * power law); inversion takes over. */
#define ACCEPTANCE_FLOOR 1e-3

/* True when the rescaled draws, of order max(a, 1) / b', would not fit in a
 * double: b' = b t is then so small next to the shape that t lies far in
 * the lower tail. The candidates above would overflow to inf and never be
 * accepted; instead plain gamma draws G of rate 1 are kept when G >= b',
 * which happens with probability 1 - P(G < b') > 1 - b'^a / Gamma(a + 1),
 * and G / b is the draw. */
static int truncation_in_far_tail(double a, double bt)
{
    return !R_FINITE(ceil(a) / bt);
}

static double gamma_left_untruncated(double a, double b, double bt)
{
    for (;;) {
        double g = Rf_rgamma(a, 1.0);
        if (g >= bt) return g / b;
    }
}

/* Inversion of a huge shape's distribution function fails when b' is far
 * above the shape (y - 1 is then of order 1 / b'). Proposals 1 + Exp(b' -
 * a + 1) leave the ratio y^(a-1) exp(-(a-1)(y-1)), at most 1 on [1, inf),
 * as the acceptance probability, close to 1 for b' >> a. */
static double gamma_left_steep(double a, double bt)
{
    for (;;) {
        double y = 1 + exp_rand() / (bt - a + 1);
        if (unif_rand() <= exp((a - 1) * (log(y) - y + 1))) return y;
    }
}

extern "C" double gamma_left(double a, double b, double t)
{
    if (!(a > 0) || !(b > 0) || !(t > 0) || !R_FINITE(a) || !R_FINITE(b) ||
        !R_FINITE(t))
        return R_NaN;  /* a rejection loop on such values would not end */
    double bt = b * t, x = 0.0, ratio = 0.0;
    if (a < 1) {
        /* E[y^(a-1)] under the proposal: b' e^b' b'^-a Gamma(a, b'). */
        double acceptance = exp(bt + (1 - a) * log(bt) + Rf_lgammafn(a) +
                                Rf_pgamma(bt, a, 1.0, 0, 1));
        if (acceptance < ACCEPTANCE_FLOOR)
            return t * truncated_gamma_inversion(a, bt, 1);
        if (truncation_in_far_tail(a, bt))
            return gamma_left_untruncated(a, b, bt);
        for (;;) {
            if (unif_rand() <= ratio) break;
            double v = unif_rand();
            x = 1 - log(1 - v) / bt;
            ratio = R_pow(x, a - ceil(a));
        }
        return x * t;
    }
    double n = floor(a), c = a - n;
    if (n > MIXTURE_COMPONENT_LIMIT) {
        double y = truncated_gamma_inversion(a, bt, 1);
        if (R_FINITE(y) || !(bt > 2 * a)) return t * y;
        return t * gamma_left_steep(a, bt);
    }
    if (truncation_in_far_tail(a, bt))
        return gamma_left_untruncated(a, b, bt);
    if (a >= bt) {
        double rate = n * bt / a;
        for (;;) {
            if (unif_rand() < ratio) break;
            x = gamma_left_mix(n, rate);
            double r = x * bt / a;
            ratio = exp(c * (log(r) - r + 1));
        }
    } else {
        double rate = bt - a + n;
        for (;;) {
            if (unif_rand() < ratio) break;
            x = gamma_left_mix(n, rate);
            ratio = exp(c * (log(x) - x + 1));
        }
    }
    return x * t;
}
