/*
 * Log full-conditional densities of the infectious-period shape x given the
 * periods d_i = end[i] - start[i], the second period parameter theta and a
 * gamma prior on x, in the forms a sampler, a minimiser and a Newton step
 * take. The prior-only terms come first, then one term per period in index
 * order, so every form adds up the same way.
 */
#include <math.h>

#include <R.h>
#include <Rmath.h>

#include "contagium.h"

static inline const ShapeDensityData *shape_data(void *data)
{
    return (const ShapeDensityData *) data;
}

static inline double period(const ShapeDensityData *s, int i)
{
    return s->end[i] - s->start[i];
}

/* Weibull periods, x theta d^(x-1) exp(-theta d^x); prior Gamma(shape
 * prior[0], rate prior[1]). */

extern "C" double weiShapelkhoodARS(double x, void *data)
{
    const ShapeDensityData *s = shape_data(data);
    int n = s->count;
    double value = (n + s->prior[0] - 1) * log(x) - s->prior[1] * x;
    for (int i = 0; i < n; i++) {
        double d = period(s, i);
        value += (x - 1) * log(d) - s->rate * R_pow(d, x);
    }
    return value;
}

extern "C" double weiShapelkhood(int k, double *par, void *data)
{
    (void) k;
    return -weiShapelkhoodARS(par[0], data);
}

extern "C" void weiFderivShape(int k, double *par, double *grad, void *data)
{
    (void) k;
    const ShapeDensityData *s = shape_data(data);
    int n = s->count;
    double x = par[0];
    double value = (n + s->prior[0] - 1) / x - s->prior[1];
    for (int i = 0; i < n; i++) {
        double d = period(s, i);
        value += log(d) - s->rate * R_pow(d, x) * log(d);
    }
    grad[0] = -value;
}

extern "C" double weiSderivShape(double x, void *data)
{
    const ShapeDensityData *s = shape_data(data);
    int n = s->count;
    double value = (1 - n - s->prior[0]) / R_pow(x, 2);
    for (int i = 0; i < n; i++) {
        double d = period(s, i);
        value -= s->rate * R_pow(d, x) * R_pow(log(d), 2);
    }
    return value;
}

/* Gamma periods, theta^x d^(x-1) exp(-theta d) / Gamma(x); prior
 * Gamma(shape prior[1], rate prior[0]), the pair read the other way round
 * from the Weibull family. */

extern "C" double gammaShapelkhoodARS(double x, void *data)
{
    const ShapeDensityData *s = shape_data(data);
    int n = s->count;
    double value = (s->prior[1] - 1) * log(x) + n * x * log(s->rate) -
                   n * Rf_lgammafn(x) - s->prior[0] * x;
    for (int i = 0; i < n; i++) {
        double d = period(s, i);
        value += (x - 1) * log(d) - s->rate * d;
    }
    return value;
}

extern "C" double gammaShapelkhood(int k, double *par, void *data)
{
    (void) k;
    const ShapeDensityData *s = shape_data(data);
    int n = s->count;
    double x = par[0];
    double value = (s->prior[1] - 1) * log(x) + n * x * log(s->rate) -
                   n * Rf_lgammafn(x) - s->prior[0] * x;
    for (int i = 0; i < n; i++) value += (x - 1) * log(period(s, i));
    return -value;
}

extern "C" void gammaFderivShape(int k, double *par, double *grad,
                                 void *data)
{
    (void) k;
    const ShapeDensityData *s = shape_data(data);
    int n = s->count;
    double x = par[0];
    double value = (s->prior[1] - 1) / x + n * log(s->rate) -
                   n * Rf_digamma(x) - s->prior[0];
    for (int i = 0; i < n; i++) value += log(period(s, i));
    grad[0] = -value;
}

extern "C" double gammaSderivShape(double x, void *data)
{
    const ShapeDensityData *s = shape_data(data);
    return (1 - s->prior[1]) / R_pow(x, 2) - s->count * Rf_trigamma(x);
}
