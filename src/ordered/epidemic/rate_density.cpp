/*
 * infectionDM and removalDM: log densities of the infection rate and of the
 * removal rate of the Markov SIR model given a built timeline, in the
 * callback form of the one-dimensional samplers: the gamma prior kernel
 * plus, per event after the first, the exponential log density of the
 * waiting time before its run of equal times at the total event rate
 * beta S I + gamma I in force during that wait.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "timeline.h"

/* Adds the waiting-time terms to the prior kernel `sum`. */
static double waiting_times(const RateDensityData *d, double sum,
                            double beta, double gamma)
{
    const double *t = d->eventTimes;
    const int *S = d->susceptibleCounts, *I = d->infectiveCounts;
    int x = 0;
    for (int i = 1; i < d->eventCount; i++) {
        x = tie_index(t, i, x);
        /* A run sharing the first event's time has no waiting time before
         * it, and nothing can happen then (no infective yet): density 0. */
        if (x == 0) return sum + R_NegInf;
        double lambda = beta * S[x] * I[x] + gamma * I[x];
        sum += Rf_dexp(t[x] - t[x - 1], 1 / lambda, 1);
    }
    return sum;
}

extern "C" double infectionDM(double rate, void *data)
{
    const RateDensityData *d = (const RateDensityData *) data;
    double a = d->prior[0], b = d->prior[1];
    return waiting_times(d, (a - 1) * log(rate) - b * rate, rate,
                         d->otherRate);
}

extern "C" double removalDM(double rate, void *data)
{
    const RateDensityData *d = (const RateDensityData *) data;
    double a = d->prior[0], b = d->prior[1];
    return waiting_times(d, (a - 1) * log(rate) - b * rate, d->otherRate,
                         rate);
}
