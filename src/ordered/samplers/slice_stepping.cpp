/*
 * Slice sampling with stepping out and shrinkage (Neal 2003), on the domain
 * [0.01, 100] of the infectious-period shape.
 */
#include <math.h>

#include <R.h>
#include <Rmath.h>

#include "contagium.h"
#include "slice_bounded.h"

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

int slice_shrink_bounded(double y, double *x, void *data, LogDensityFn f,
                         double L, double R)
{
    double x0 = *x, lo = L, hi = R;
    double c = lo + unif_rand() * (hi - lo);
    /* The first rejection does not narrow the interval; every later
     * candidate narrows it towards x0 as it is drawn. A candidate whose
     * density is NaN ends the loop. A level that no point of [L, R] clears
     * (an infinite level, or x0 itself outside the slice) would narrow the
     * interval for ever, so the narrowing stops after a bounded number of
     * candidates, far more than any slice of positive width needs before
     * the interval is narrower than the spacing of doubles. */
    int shrinks = 0;
    while (f(c, data) <= y) {
        if (++shrinks > SLICE_MAX_SHRINKS) return 0;
        c = lo + unif_rand() * (hi - lo);
        if (c < x0) lo = c; else hi = c;
    }
    *x = c;
    return 1;
}

extern "C" void steppingOutShrinkage(double y, double *x, void *data,
                                     LogDensityFn f, double L, double R)
{
    /* Without a way to report, a hopeless search leaves x where it was. */
    slice_shrink_bounded(y, x, data, f, L, R);
}
