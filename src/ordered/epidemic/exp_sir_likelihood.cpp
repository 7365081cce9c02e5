/*
 * Markov SIR log-likelihood of a complete history: infections at rate
 * beta S I, exponential infectious periods with rate gamma.
 */
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "timeline.h"

extern "C" void expLkhoodMH_SIR(double *rates, double *infectionTimes,
                                double *removalTimes, int *initialSusceptibles,
                                int *nI, int *nR, double *infectionPressure,
                                double *infectiousPeriodSum,
                                double *logLikelihood, double *eventTimes,
                                int *eventCodes, int *susceptibleCounts,
                                int *infectiveCounts)
{
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);
    double infection = sir_event_terms(eventTimes, eventCodes,
                                       susceptibleCounts, infectiveCounts, K,
                                       rates[0], infectionPressure);
    double periods = 0.0, scale = 1 / rates[1];
    *infectiousPeriodSum = 0.0;
    for (int k = 0; k < *nR; k++) {
        double d = removalTimes[k] - infectionTimes[k];
        periods += Rf_dexp(d, scale, 1);
        *infectiousPeriodSum += d;
    }
    *logLikelihood = infection + periods;
}

extern "C" void expLkhood_SIR(double *rates, double *infectionTimes,
                              double *removalTimes, int *initialSusceptibles,
                              int *nI, int *nR, double *logLikelihood,
                              double *eventTimes, int *eventCodes,
                              int *susceptibleCounts, int *infectiveCounts)
{
    double pressure, periodSum;
    expLkhoodMH_SIR(rates, infectionTimes, removalTimes, initialSusceptibles,
                    nI, nR, &pressure, &periodSum, logLikelihood, eventTimes,
                    eventCodes, susceptibleCounts, infectiveCounts);
}
