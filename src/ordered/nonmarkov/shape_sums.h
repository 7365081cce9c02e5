/*
 * The shape's log full-conditional densities of shape_densities.cpp, taking
 * the sums over the periods from a cache: the gamma form then costs O(1) per
 * evaluation, the Weibull form one power per period. For histories whose
 * periods are all positive and finite.
 */
#ifndef CONTAGIUM_SHAPE_SUMS_H
#define CONTAGIUM_SHAPE_SUMS_H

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

/* LogDensityFn forms; data points to a ShapeSums. */
double gamma_shape_density_sums(double x, void *data);
double weibull_shape_density_sums(double x, void *data);

#endif
