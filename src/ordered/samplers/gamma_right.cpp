/*
 * gamma_right: one draw from the gamma distribution with shape a and rate b
 * restricted to (0, t].
 *
 * With y = x / t and b' = b t the target on (0, 1) is y^(a-1) exp(-b' y).
 * Writing exp(-b' y) = exp(-b') sum_k (b' (1 - y))^k / k! makes it a mixture
 * of Beta(a, k + 1) densities with weights proportional to
 * b'^k Gamma(a) / Gamma(a + k + 1). The first N terms are the proposal; the
 * ratio of target to proposal is exp(s) / sum_{k<N} s^k / k! with
 * s = b' (1 - y), largest at y = 0, so a candidate is accepted with
 * probability
 *   P(Poisson(b') <= N - 1) / P(Poisson(b' (1 - y)) <= N - 1),
 * which equals sum_{k<N} b'^k / k! / (exp(b' y) sum_{k<N} (b'(1-y))^k / k!).
 * N is chosen so that the proposal keeps about 95% of the mass.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "truncated_internal.h"

extern "C" double gamma_right(double a, double b, double t)
{
    if (!(a > 0) || !(b >= 0) || !(t > 0) || !R_FINITE(a) || !R_FINITE(b) ||
        !R_FINITE(t))
        return R_NaN;  /* a rejection loop on such values would not end */
    double bt = b * t;
    double z = Rf_qnorm5(0.95, 0.0, 1.0, 1, 0);
    double terms = floor(0.25 * R_pow(z + sqrt(z * z + 4 * bt), 2));
    if (terms > MIXTURE_COMPONENT_LIMIT)
        return t * truncated_gamma_inversion(a, bt, 0);
    int N = (int) terms;

    /* Component i (1 .. N) is Beta(a, i); element 0 is not used. */
    SEXP weights = Rf_protect(Rf_allocVector(REALSXP, N + 1));
    SEXP cumulative = Rf_protect(Rf_allocVector(REALSXP, N + 1));
    double *lw = REAL(weights), *c = REAL(cumulative);
    double logRate = log(bt);
    lw[0] = R_NegInf;
    c[0] = 0.0;
    lw[1] = 0.0;
    for (int j = 1; j < N; j++) lw[j + 1] = lw[j] + logRate - log(j + a);
    mixture_table(lw, c, 1, N);

    /* log P(Poisson(b') <= N - 1), the same for every candidate. */
    double logKept = Rf_ppois(N - 1, bt, 1, 1);
    double y = 0.0, ratio = 0.0;
    for (;;) {
        if (unif_rand() <= ratio) break;
        int i = draw_mixture_component(c, 1, N);
        y = Rf_rbeta(a, i);
        ratio = exp(logKept - Rf_ppois(N - 1, bt * (1 - y), 1, 1));
    }
    Rf_unprotect(2);
    return y * t;
}
