/*
 * Feasibility of an epidemic history: after the first infection, every
 * infection must find at least one infective, counted before its run of
 * simultaneous events. Both checks scan the whole timeline.
 */
#include <Rinternals.h>

#include "contagium.h"
#include "timeline.h"

/* Whether every event of kind `infection` from position `first` on finds
 * an infective, the count read at its tie index. The tie index starts at 0
 * whatever `first` is: the SEIR scan, from 2, reads a run of equal times
 * over positions 1 and 2 at position 0, and its verdicts rest on that. */
static int infections_find_infectives(const double *t, const int *c,
                                      const int *I, int K, int first,
                                      int infection)
{
    int feasible = 1, x = 0;
    for (int j = first; j < K; j++) {
        x = tie_index(t, j, x);
        if (c[j] == infection && I[x] < 1) feasible = 0;
    }
    return feasible;
}

extern "C" int consistent_SIR(double *infectionTimes, double *removalTimes,
                              int *initialSusceptibles, int *nI, int *nR,
                              double *eventTimes, int *eventCodes,
                              int *susceptibleCounts, int *infectiveCounts)
{
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);
    return infections_find_infectives(eventTimes, eventCodes, infectiveCounts,
                                      K, 1, EVENT_INFECTIOUS);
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
    return infections_find_infectives(eventTimes, eventCodes, infectiveCounts,
                                      K, 2, EVENT_EXPOSED);
}
