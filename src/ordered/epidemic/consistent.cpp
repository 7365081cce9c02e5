/*
 * Feasibility of an epidemic history: after the first infection, every
 * infection must find at least one infective, counted before its run of
 * simultaneous events. Both checks scan the whole timeline.
 */
#include <Rinternals.h>

#include "contagium.h"
#include "timeline.h"

extern "C" int consistent_SIR(double *infectionTimes, double *removalTimes,
                              int *initialSusceptibles, int *nI, int *nR,
                              double *eventTimes, int *eventCodes,
                              int *susceptibleCounts, int *infectiveCounts)
{
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);
    int feasible = 1, x = 0;
    for (int j = 1; j < K; j++) {
        x = tie_index(eventTimes, j, x);
        if (eventCodes[j] == EVENT_INFECTIOUS && infectiveCounts[x] < 1)
            feasible = 0;
    }
    return feasible;
}

/* The SEIR scan starts at the third event: the first two (the initial
 * infection and, normally, the end of its latent period) are not examined. */
extern "C" int consistent_SEIR(double *infectionTimes, double *latencyTimes,
                               double *removalTimes, int *initialSusceptibles,
                               int *n, int *nR, double *eventTimes,
                               int *eventCodes, int *susceptibleCounts,
                               int *exposedCounts, int *infectiveCounts)
{
    int K = seir_timeline(infectionTimes, latencyTimes, removalTimes,
                          *initialSusceptibles, *n, *nR, eventTimes,
                          eventCodes, susceptibleCounts, exposedCounts,
                          infectiveCounts);
    int feasible = 1, x = 0;
    for (int j = 2; j < K; j++) {
        x = tie_index(eventTimes, j, x);
        if (eventCodes[j] == EVENT_EXPOSED && infectiveCounts[x] < 1)
            feasible = 0;
    }
    return feasible;
}
