/*
 * Evaluates the shape's log density, up to a constant, from sums formed beforehand. The setters
 * must run again after the rate or a period changes: the period arrays are read through pointers,
 * but the sums are copies.
 */
#include <math.h>

#include <R.h>
#include <Rmath.h>

#include "shape_sums.h"

void shape_record_set(ShapeDensityData *record, int count, double *start,
                      double *end, double *prior, double rate)
{
    *record = {count, start, end, prior, rate};
}

// NAN equals nothing, so a caller's test of lastShape against the new shape fails until a Weibull
// evaluation has stored a real power sum.
void shape_sums_set(ShapeSums *sums, int count, const double *start,
                    const double *end, const double *prior, double rate,
                    double logPeriodSum, double periodSum)
{
    *sums = {count, start, end, prior, rate, logPeriodSum, periodSum, NAN,
             0.0};
}

/* Gamma periods: prior Gamma(shape prior[1], rate prior[0]), as in
 * gammaShapelkhoodARS. */
double gamma_shape_density_sums(double x, void *data)
{
    const ShapeSums *s = (const ShapeSums *) data;
    int n = s->count;
    return (s->prior[1] - 1) * log(x) + n * x * log(s->rate) -
           n * Rf_lgammafn(x) - s->prior[0] * x +
           ((x - 1) * s->logPeriodSum - s->rate * s->periodSum);
}

/* Weibull periods: prior Gamma(shape prior[0], rate prior[1]), as in
 * weiShapelkhoodARS. */
double weibull_shape_density_sums(double x, void *data)
{
    ShapeSums *s = (ShapeSums *) data;
    int n = s->count;
    double powerSum = 0.0;
    for (int i = 0; i < n; i++) powerSum += R_pow(s->end[i] - s->start[i], x);
    s->lastShape = x;
    s->lastPowerSum = powerSum;
    // Each period's density contributes one log(x): with n = 3 and prior[0] = 2 the factor is 4.
    return (n + s->prior[0] - 1) * log(x) - s->prior[1] * x +
           ((x - 1) * s->logPeriodSum - s->rate * powerSum);
}
