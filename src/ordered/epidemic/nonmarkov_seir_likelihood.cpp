/*
 * Log-likelihoods of complete SEIR histories with one known latent period
 * length m and gamma or Weibull infectious periods; parameters = (beta, 1/m,
 * lambda, alpha). They share the event terms of the fixed-latent Markov
 * likelihood (no term for the ends of latency) and differ from it only in
 * the infectious-period density and the period statistic.
 */
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "seir_terms.h"
#include "timeline.h"
#include "weibull_density.h"

typedef double (*PeriodTerm)(double d, double lambda, double alpha,
                             double *statistic);

static double gamma_term(double d, double lambda, double alpha,
                         double *statistic)
{
    *statistic = d;
    return Rf_dgamma(d, alpha, 1 / lambda, 1);
}

static double weibull_term(double d, double lambda, double alpha,
                           double *statistic)
{
    *statistic = R_pow(d, alpha);
    return weibull_log_density(d, alpha, lambda);
}

static void fseir_period_loglik(PeriodTerm term, const double *par,
                                const double *inf, const double *lat,
                                const double *rem, int s0, int n, int nR,
                                double *pressure, double *periodStatistic,
                                double *logLikelihood, double *t, int *c,
                                int *S, int *E, int *I)
{
    int K = seir_timeline(inf, lat, rem, s0, n, nR, t, c, S, E, I);
    double events = seir_event_terms(t, c, S, E, I, K, par[0], 0, pressure);
    double latent = 0.0, infectious = 0.0, latentScale = 1 / par[1];
    *periodStatistic = 0.0;
    for (int j = 0; j < n; j++) {
        double statistic;
        latent += Rf_dexp(lat[j] - inf[j], latentScale, 1);
        infectious += term(rem[j] - lat[j], par[2], par[3], &statistic);
        *periodStatistic += statistic;
    }
    *logLikelihood = (events + latent) + infectious;
}

extern "C" void gammaLikelihood_fSEIR(double *parameters,
                                      double *infectionTimes,
                                      double *latencyTimes,
                                      double *removalTimes,
                                      int *initialSusceptibles, int *n,
                                      int *nR, double *infectionPressure,
                                      double *periodStatistic,
                                      double *logLikelihood,
                                      double *eventTimes, int *eventCodes,
                                      int *susceptibleCounts,
                                      int *exposedCounts,
                                      int *infectiveCounts)
{
    fseir_period_loglik(gamma_term, parameters, infectionTimes, latencyTimes,
                        removalTimes, *initialSusceptibles, *n, *nR,
                        infectionPressure, periodStatistic, logLikelihood,
                        eventTimes, eventCodes, susceptibleCounts,
                        exposedCounts, infectiveCounts);
}

extern "C" void weibullLikelihood_fSEIR(double *parameters,
                                        double *infectionTimes,
                                        double *latencyTimes,
                                        double *removalTimes,
                                        int *initialSusceptibles, int *n,
                                        int *nR, double *infectionPressure,
                                        double *periodStatistic,
                                        double *logLikelihood,
                                        double *eventTimes, int *eventCodes,
                                        int *susceptibleCounts,
                                        int *exposedCounts,
                                        int *infectiveCounts)
{
    fseir_period_loglik(weibull_term, parameters, infectionTimes,
                        latencyTimes, removalTimes, *initialSusceptibles, *n,
                        *nR, infectionPressure, periodStatistic,
                        logLikelihood, eventTimes, eventCodes,
                        susceptibleCounts, exposedCounts, infectiveCounts);
}
