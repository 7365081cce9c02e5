/*
 * SIR log-likelihoods of complete histories with Markov infection and gamma
 * or Weibull infectious periods; parameters = (beta, theta, a). They share
 * the infection-process terms of the Markov likelihood and differ only in
 * the period density and the period statistic.
 */
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "timeline.h"
#include "weibull_density.h"

extern "C" void gammaLikelihood_SIR(double *parameters, double *infectionTimes,
                                    double *removalTimes,
                                    int *initialSusceptibles, int *nI, int *nR,
                                    double *infectionPressure,
                                    double *periodStatistic,
                                    double *logLikelihood, double *eventTimes,
                                    int *eventCodes, int *susceptibleCounts,
                                    int *infectiveCounts)
{
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);
    double infection = sir_event_terms(eventTimes, eventCodes,
                                       susceptibleCounts, infectiveCounts, K,
                                       parameters[0], infectionPressure);
    double theta = parameters[1], a = parameters[2], periods = 0.0;
    *periodStatistic = 0.0;
    for (int k = 0; k < *nR; k++) {
        double d = removalTimes[k] - infectionTimes[k];
        periods += Rf_dgamma(d, a, 1 / theta, 1);
        *periodStatistic += d;
    }
    *logLikelihood = infection + periods;
}

extern "C" void weibullLikelihood_SIR(double *parameters,
                                      double *infectionTimes,
                                      double *removalTimes,
                                      int *initialSusceptibles, int *nI,
                                      int *nR, double *infectionPressure,
                                      double *periodStatistic,
                                      double *logLikelihood,
                                      double *eventTimes, int *eventCodes,
                                      int *susceptibleCounts,
                                      int *infectiveCounts)
{
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);
    double infection = sir_event_terms(eventTimes, eventCodes,
                                       susceptibleCounts, infectiveCounts, K,
                                       parameters[0], infectionPressure);
    double theta = parameters[1], a = parameters[2], periods = 0.0;
    *periodStatistic = 0.0;
    for (int k = 0; k < *nR; k++) {
        double d = removalTimes[k] - infectionTimes[k];
        periods += weibull_log_density(d, a, theta);
        *periodStatistic += R_pow(d, a);
    }
    *logLikelihood = infection + periods;
}

extern "C" void gammaLkhood_SIR(double *parameters, double *infectionTimes,
                                double *removalTimes, int *initialSusceptibles,
                                int *nI, int *nR, double *logLikelihood,
                                double *eventTimes, int *eventCodes,
                                int *susceptibleCounts, int *infectiveCounts)
{
    double pressure, statistic;
    gammaLikelihood_SIR(parameters, infectionTimes, removalTimes,
                        initialSusceptibles, nI, nR, &pressure, &statistic,
                        logLikelihood, eventTimes, eventCodes,
                        susceptibleCounts, infectiveCounts);
}

extern "C" void weibullLkhood_SIR(double *parameters, double *infectionTimes,
                                  double *removalTimes,
                                  int *initialSusceptibles, int *nI, int *nR,
                                  double *logLikelihood, double *eventTimes,
                                  int *eventCodes, int *susceptibleCounts,
                                  int *infectiveCounts)
{
    double pressure, statistic;
    weibullLikelihood_SIR(parameters, infectionTimes, removalTimes,
                          initialSusceptibles, nI, nR, &pressure, &statistic,
                          logLikelihood, eventTimes, eventCodes,
                          susceptibleCounts, infectiveCounts);
}
