/*
 * Log density of a Weibull period with shape a and survival exp(-theta d^a).
 */
#ifndef CONTAGIUM_WEIBULL_DENSITY_H
#define CONTAGIUM_WEIBULL_DENSITY_H

#include <math.h>

#include <Rinternals.h>
#include <Rmath.h>

/* R's density takes the scale theta^(-1/a), which underflows to 0 or
 * overflows for extreme shapes (1e-300, 1e300) and makes its value NaN
 * although the density is defined; only then is the closed form used, so
 * every value R can give is kept as it is. */
static inline double weibull_log_density(double d, double a, double theta)
{
    double value = Rf_dweibull(d, a, R_pow(theta, -1 / a), 1);
    if (!ISNAN(value) || ISNAN(d) || !(a > 0) || !(theta > 0) ||
        !R_FINITE(a) || !R_FINITE(theta))
        return value;
    if (d < 0) return R_NegInf;
    if (d == 0) return a < 1 ? R_PosInf : a == 1 ? log(theta) : R_NegInf;
    return log(a) + log(theta) + (a - 1) * log(d) - theta * R_pow(d, a);
}

#endif
