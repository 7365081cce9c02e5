/*
 * Slice sampling with stepping out and shrinkage (Neal 2003), on the domain
 * [0.01, 100] of the infectious-period shape.
 */
#include <math.h>

#include <R.h>
#include <Rmath.h>

#include "contagium.h"

static const double STEP_WIDTH = 1.0;
/* Widths in the interval, the first one included. */
static const int MAX_STEPS = 10;
static const double DOMAIN_LOW = 0.01;
static const double DOMAIN_HIGH = 100.0;

extern "C" void steppingOut(double y, double x0, void *data, LogDensityFn f,
                            double *L, double *R)
{
    double u = unif_rand();
    *L = x0 - STEP_WIDTH * u;
    *R = *L + STEP_WIDTH;
    if (*L < DOMAIN_LOW) *L = DOMAIN_LOW;
    if (*R > DOMAIN_HIGH) *R = DOMAIN_HIGH;

    /* A random split of the steps keeps the move reversible. */
    int J = (int) floor(MAX_STEPS * unif_rand());
    int K = (MAX_STEPS - 1) - J;
    while (J > 0 && y < f(*L, data)) {
        *L -= STEP_WIDTH;
        if (*L < DOMAIN_LOW) *L = DOMAIN_LOW;
        J--;
    }
    while (K > 0 && y < f(*R, data)) {
        *R += STEP_WIDTH;
        if (*R > DOMAIN_HIGH) *R = DOMAIN_HIGH;
        K--;
    }
}

extern "C" void steppingOutShrinkage(double y, double *x, void *data,
                                     LogDensityFn f, double L, double R)
{
    double x0 = *x, lo = L, hi = R;
    double c = lo + unif_rand() * (hi - lo);
    /* The first rejection does not narrow the interval; every later
     * candidate narrows it towards x0 as it is drawn. A candidate whose
     * density is NaN ends the loop. */
    while (f(c, data) <= y) {
        c = lo + unif_rand() * (hi - lo);
        if (c < x0) lo = c; else hi = c;
    }
    *x = c;
}
