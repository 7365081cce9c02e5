/*
 * Mixture components of the truncated gamma draws. The weights are kept as
 * logarithms and scaled by their largest before exponentiating, since the
 * series weights overflow doubles for large rates or shapes long before the
 * mixture itself becomes unusable.
 */
#include <math.h>

#include <R.h>
#include <Rmath.h>

#include "truncated_internal.h"

void mixture_table(const double *logWeight, double *cumulative, int first,
                   int last)
{
    double top = logWeight[first];
    for (int i = first + 1; i <= last; i++)
        if (logWeight[i] > top) top = logWeight[i];
    double sum = 0.0;
    for (int i = first; i <= last; i++) {
        sum += exp(logWeight[i] - top);
        cumulative[i] = sum;
    }
    for (int i = first; i < last; i++) cumulative[i] /= sum;
    cumulative[last] = 1.0;
}

/* One uniform for the whole search: a fresh uniform per comparison would
 * not give component i the probability of its weight. */
int draw_mixture_component(const double *cumulative, int first, int last)
{
    double v = unif_rand();
    int lo = first, hi = last;  /* smallest i with v <= cumulative[i] */
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (v <= cumulative[mid]) hi = mid; else lo = mid + 1;
    }
    return lo;
}
