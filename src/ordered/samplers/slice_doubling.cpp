/*
 * Slice sampling with doubling, and the draw from a doubled interval with
 * the acceptance test of Neal (2003, Annals of Statistics 31, 705-767,
 * figures 4 to 6). No domain limits.
 */
#include <R.h>
#include <Rmath.h>

#include "contagium.h"

static const double INITIAL_WIDTH = 0.1;
static const int MAX_DOUBLINGS = 3;
/* Halving stops once an interval is no wider than the initial one; the
 * margin covers rounding in the doubled widths. */
static const double HALVING_LIMIT = 1.1 * INITIAL_WIDTH;

extern "C" void doubling(double y, double x0, void *data, LogDensityFn f,
                         double *L, double *R)
{
    double u = unif_rand();
    *L = x0 - INITIAL_WIDTH * u;
    *R = *L + INITIAL_WIDTH;
    int K = MAX_DOUBLINGS;
    while (K > 0 && (y < f(*L, data) || y < f(*R, data))) {
        if (unif_rand() < 0.5) *L -= *R - *L;
        else *R += *R - *L;
        K--;
    }
}

/* Could doubling from x1 have produced [L, R]? Retrace the doublings by
 * halving; once the halves of x0 and x1 have parted, an interval with both
 * ends outside the slice would have stopped the doubling from x1 early. */
static int doubling_reaches(double y, double x0, double x1, void *data,
                            LogDensityFn f, double L, double R)
{
    int parted = 0;
    while (R - L > HALVING_LIMIT) {
        double M = (L + R) / 2;
        if ((x0 < M) != (x1 < M)) parted = 1;
        if (x1 < M) R = M; else L = M;
        if (parted && !(y < f(L, data)) && !(y < f(R, data))) return 0;
    }
    return 1;
}

extern "C" void doublingShrinkage(double y, double *x, void *data,
                                  LogDensityFn f, double L, double R)
{
    double x0 = *x, lo = L, hi = R;
    for (;;) {
        double c = lo + unif_rand() * (hi - lo);
        if (y < f(c, data) && doubling_reaches(y, x0, c, data, f, L, R)) {
            *x = c;
            return;
        }
        /* Shrinking towards x0 ends the loop: x0 itself is accepted. An
         * x0 outside the slice would shrink the interval to nothing. */
        if (c < x0) lo = c; else hi = c;
        if (!(lo < hi)) {
            *x = x0;
            return;
        }
    }
}
