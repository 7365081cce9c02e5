/*
 * The .C parameter lists of the complete-data likelihoods, as contagium.h
 * declares them, written once for the entry points that share one: the
 * SIR likelihoods that return the value alone (scores), the SIR ones that
 * also return the infection pressure and the period statistic, and the
 * SEIR ones with a known latent period that return both.
 */
#ifndef CONTAGIUM_LIKELIHOOD_PARAMETERS_H
#define CONTAGIUM_LIKELIHOOD_PARAMETERS_H

#define SIR_SCORE_PARAMETERS                                                 \
    double *parameters, double *infectionTimes, double *removalTimes,       \
        int *initialSusceptibles, int *nI, int *nR, double *logLikelihood,  \
        double *eventTimes, int *eventCodes, int *susceptibleCounts,        \
        int *infectiveCounts

#define SIR_LIKELIHOOD_PARAMETERS                                            \
    double *parameters, double *infectionTimes, double *removalTimes,       \
        int *initialSusceptibles, int *nI, int *nR,                         \
        double *infectionPressure, double *periodStatistic,                 \
        double *logLikelihood, double *eventTimes, int *eventCodes,         \
        int *susceptibleCounts, int *infectiveCounts

#define SEIR_LIKELIHOOD_PARAMETERS                                           \
    double *parameters, double *infectionTimes, double *latencyTimes,       \
        double *removalTimes, int *initialSusceptibles, int *n, int *nR,    \
        double *infectionPressure, double *periodStatistic,                 \
        double *logLikelihood, double *eventTimes, int *eventCodes,         \
        int *susceptibleCounts, int *exposedCounts, int *infectiveCounts

#endif
