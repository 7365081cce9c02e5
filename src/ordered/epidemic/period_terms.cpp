/*
 * Adds the infection terms of an SIR history to a sum of period terms, where the period
 * distribution is a function passed in. Each such function returns a log density and stores a
 * statistic, which the caller accumulates. A thin wrapper runs a full likelihood and keeps its
 * value only.
 */
#include <Rinternals.h>
#include <Rmath.h>

#include "period_terms.h"
#include "timeline.h"
#include "weibull_density.h"

double exponential_term(double d, double lambda, double, double *statistic)
{
    *statistic = d;
    return Rf_dexp(d, 1 / lambda, 1);
}

double gamma_term(double d, double lambda, double alpha, double *statistic)
{
    *statistic = d;
    return Rf_dgamma(d, alpha, 1 / lambda, 1);
}

// The statistic is d to the power alpha: a period of 3 with shape 2 gives 9. The density helper
// takes the shape before the rate.
double weibull_term(double d, double lambda, double alpha, double *statistic)
{
    *statistic = R_pow(d, alpha);
    return weibull_log_density(d, alpha, lambda);
}

void sir_period_loglik(PeriodTerm term, double beta, double lambda,
                       double alpha, const double *inf, const double *rem,
                       int s0, int nI, int nR, double *pressure,
                       double *periodStatistic, double *logLikelihood,
                       double *t, int *c, int *S, int *I)
{
    int K = sir_timeline(inf, rem, s0, nI, nR, t, c, S, I);
    double infection = sir_event_terms(t, c, S, I, K, beta, pressure);
    double periods = 0.0;
    *periodStatistic = 0.0;
    // Only the first nR entries contribute, each pairing a removal with the infection at the same
    // index.
    for (int k = 0; k < nR; k++) {
        double statistic;
        periods += term(rem[k] - inf[k], lambda, alpha, &statistic);
        *periodStatistic += statistic;
    }
    *logLikelihood = infection + periods;
}

void sir_score(SirFullLikelihood full, SIR_SCORE_PARAMETERS)
{
    double pressure, statistic;
    full(parameters, infectionTimes, removalTimes, initialSusceptibles, nI,
         nR, &pressure, &statistic, logLikelihood, eventTimes, eventCodes,
         susceptibleCounts, infectiveCounts);
}
