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
#include "likelihood_parameters.h"
#include "period_terms.h"
#include "seir_terms.h"
#include "timeline.h"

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

extern "C" void gammaLikelihood_fSEIR(SEIR_LIKELIHOOD_PARAMETERS)
{
    fseir_period_loglik(gamma_term, parameters, infectionTimes, latencyTimes,
                        removalTimes, *initialSusceptibles, *n, *nR,
                        infectionPressure, periodStatistic, logLikelihood,
                        eventTimes, eventCodes, susceptibleCounts,
                        exposedCounts, infectiveCounts);
}

extern "C" void weibullLikelihood_fSEIR(SEIR_LIKELIHOOD_PARAMETERS)
{
    fseir_period_loglik(weibull_term, parameters, infectionTimes,
                        latencyTimes, removalTimes, *initialSusceptibles, *n,
                        *nR, infectionPressure, periodStatistic,
                        logLikelihood, eventTimes, eventCodes,
                        susceptibleCounts, exposedCounts, infectiveCounts);
}
