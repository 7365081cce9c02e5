/*
 * The shape's log full-conditional densities of shape_densities.cpp, taking
 * the sums over the periods from a cache: the gamma form then costs O(1) per
 * evaluation, the Weibull form one power per period. For histories whose
 * periods are all positive and finite.
 */
#ifndef CONTAGIUM_SHAPE_SUMS_H
#define CONTAGIUM_SHAPE_SUMS_H

#include "contagium.h"

typedef struct {
    int count;
    const double *start, *end;  /* period k is end[k] - start[k] */
    const double *prior;
    double rate;
    double logPeriodSum, periodSum;
    /* The Weibull form keeps the sum of d^x of its last evaluation, which
     * a slice sampler leaves at the point it returns. */
    double lastShape, lastPowerSum;
} ShapeSums;

/* Points the shape's density at the periods end[k] - start[k] (k <
 * count), with the shape's prior and the period's rate: `record` for the
 * densities that sum over the periods themselves, `sums` for the cached
 * forms, with the sums they read (and no last evaluation). */
void shape_record_set(ShapeDensityData *record, int count, double *start,
                      double *end, double *prior, double rate);
void shape_sums_set(ShapeSums *sums, int count, const double *start,
                    const double *end, const double *prior, double rate,
                    double logPeriodSum, double periodSum);

/* LogDensityFn forms; data points to a ShapeSums. */
double gamma_shape_density_sums(double x, void *data);
double weibull_shape_density_sums(double x, void *data);

#endif
