/*
 * Truncated draws by inversion: x = F^-1(F(a) + u (F(b) - F(a))) with one
 * uniform u. The probabilities are handled on the log scale, and in the
 * upper tail when a lies above the median, so that ranges far in either
 * tail keep their accuracy (in double precision F(a) is exactly 1 for an
 * exponential with a > 37 / rate). Quantile rounding is clamped to [a, b].
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "truncated_internal.h"

double log_between(double logPa, double logPb, double u)
{
    if (logPa >= logPb) return logPa + log1p(u * expm1(logPb - logPa));
    return logPb + log1p((1 - u) * expm1(logPa - logPb));
}

static double clamp_draw(double x, double a, double b)
{
    if (ISNAN(x)) return x;
    return fmin(fmax(x, a), b);
}

extern "C" double trexponential(double a, double b, double rate)
{
    double scale = 1 / rate;
    double u = unif_rand();
    if (!(a <= b)) return R_NaN;
    /* The exponential's upper tail is exp(-rate x): accurate everywhere. */
    double logSa = Rf_pexp(a, scale, 0, 1), logSb = Rf_pexp(b, scale, 0, 1);
    double x = Rf_qexp(log_between(logSa, logSb, u), scale, 0, 1);
    return clamp_draw(x, a, b);
}

extern "C" double trgamma(double a, double b, double shape, double rate)
{
    double scale = 1 / rate;
    double u = unif_rand();
    if (!(a <= b)) return R_NaN;
    double logFa = Rf_pgamma(a, shape, scale, 1, 1), x;
    if (logFa > -M_LN2) {
        double logSa = Rf_pgamma(a, shape, scale, 0, 1);
        double logSb = Rf_pgamma(b, shape, scale, 0, 1);
        x = Rf_qgamma(log_between(logSa, logSb, u), shape, scale, 0, 1);
    } else {
        double logFb = Rf_pgamma(b, shape, scale, 1, 1);
        x = Rf_qgamma(log_between(logFa, logFb, u), shape, scale, 1, 1);
    }
    return clamp_draw(x, a, b);
}

double truncated_gamma_inversion(double a, double rate, int upper)
{
    double scale = 1 / rate;
    double logU = log(unif_rand());
    double logP1 = Rf_pgamma(1.0, a, scale, upper ? 0 : 1, 1);
    double y = Rf_qgamma(logU + logP1, a, scale, upper ? 0 : 1, 1);
    return upper ? fmax(y, 1.0) : fmin(y, 1.0);
}
