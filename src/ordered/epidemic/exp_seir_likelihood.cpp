/*
 * Markov SEIR log-likelihoods of a complete history: infections at rate
 * beta S I, exponential latent periods (rate delta) and exponential
 * infectious periods (rate gamma). rates = (beta, delta, gamma).
 */
#include <math.h>

#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "likelihood_parameters.h"
#include "seir_terms.h"
#include "timeline.h"

/* The common computation; the period densities run over `count`
 * individuals, and the two period sums are accumulated alongside. */
static double seir_loglik(const double *rates, const double *inf,
                          const double *lat, const double *rem, int s0, int n,
                          int nR, int count, int withLatencyEnds,
                          double *pressure, double *latentSum,
                          double *infectiousSum, double *t, int *c, int *S,
                          int *E, int *I)
{
    int K = seir_timeline(inf, lat, rem, s0, n, nR, t, c, S, E, I);
    double events = seir_event_terms(t, c, S, E, I, K, rates[0],
                                     withLatencyEnds, pressure);
    double latent = 0.0, infectious = 0.0;
    // Rf_dexp takes a scale (the mean), not a rate, so both rates are inverted. With delta = 0.5
    // the scale is 2, and a latent period of 2 adds -2/2 - log 2, about -1.693.
    double latentScale = 1 / rates[1], infectiousScale = 1 / rates[2];
    *latentSum = 0.0;
    *infectiousSum = 0.0;
    // Entry k must be the same individual in inf, lat and rem, and rem must hold `count` values
    // even when nR is smaller. A count of 0 leaves the densities and the sums at 0.
    for (int k = 0; k < count; k++) {
        // A negative period has log density -Inf, which carries into the total, while its raw
        // length still enters the sum.
        latent += Rf_dexp(lat[k] - inf[k], latentScale, 1);
        infectious += Rf_dexp(rem[k] - lat[k], infectiousScale, 1);
        *latentSum += lat[k] - inf[k];
        *infectiousSum += rem[k] - lat[k];
    }
    // The grouping spells out the order of the floating-point additions; another order could
    // change the last bits of the value.
    return (events + latent) + infectious;
}

// Returns the value alone, with period densities over the first nR individuals.
extern "C" void expLkhood_SEIR(double *rates, double *infectionTimes,
                               double *latencyTimes, double *removalTimes,
                               int *initialSusceptibles, int *n, int *nR,
                               double *logLikelihood, double *eventTimes,
                               int *eventCodes, int *susceptibleCounts,
                               int *exposedCounts, int *infectiveCounts)
{
    // seir_loglik writes through these pointers unconditionally, so they need storage even though
    // the sums are dropped.
    double pressure, latentSum, infectiousSum;
    *logLikelihood = seir_loglik(rates, infectionTimes, latencyTimes,
                                 removalTimes, *initialSusceptibles, *n, *nR,
                                 *nR, 1, &pressure, &latentSum,
                                 &infectiousSum, eventTimes, eventCodes,
                                 susceptibleCounts, exposedCounts,
                                 infectiveCounts);
}

// Densities and sums cover n individuals here, against nR in expLkhood_SEIR; the two values agree
// when n equals nR. The sums suffice to redo the period terms at new rates: the latent part is n
// log(delta) - delta * latentPeriodSum.
extern "C" void expLkhoodMH_SEIR(double *rates, double *infectionTimes,
                                 double *latencyTimes, double *removalTimes,
                                 int *initialSusceptibles, int *n, int *nR,
                                 double *infectionPressure,
                                 double *latentPeriodSum,
                                 double *infectiousPeriodSum,
                                 double *logLikelihood, double *eventTimes,
                                 int *eventCodes, int *susceptibleCounts,
                                 int *exposedCounts, int *infectiveCounts)
{
    *logLikelihood = seir_loglik(rates, infectionTimes, latencyTimes,
                                 removalTimes, *initialSusceptibles, *n, *nR,
                                 *n, 1, infectionPressure, latentPeriodSum,
                                 infectiousPeriodSum, eventTimes, eventCodes,
                                 susceptibleCounts, exposedCounts,
                                 infectiveCounts);
}

/* With every latent period of the same length the ends of latency carry no
 * information, so they add no event term (withLatencyEnds 0, fSEIR); with
 * exponential latent periods of known mean they do (vSEIR). */
static void known_latent_loglik(int withLatencyEnds,
                                SEIR_LIKELIHOOD_PARAMETERS)
{
    // The parameter list has no slot for the latent sum, so it stops here; periodStatistic
    // receives the infectious sum.
    double latentSum;
    *logLikelihood = seir_loglik(parameters, infectionTimes, latencyTimes,
                                 removalTimes, *initialSusceptibles, *n, *nR,
                                 *n, withLatencyEnds, infectionPressure,
                                 &latentSum, periodStatistic, eventTimes,
                                 eventCodes, susceptibleCounts, exposedCounts,
                                 infectiveCounts);
}

// The latent densities are still added. When each latent period is m and the rate is 1/m they
// total n(-1 - log m), the same for any infection times: with n = 3 and m = 2, about -5.079.
extern "C" void expLkhoodMH_fSEIR(SEIR_LIKELIHOOD_PARAMETERS)
{
    known_latent_loglik(0, parameters, infectionTimes, latencyTimes,
        removalTimes, initialSusceptibles, n, nR, infectionPressure,
        periodStatistic, logLikelihood, eventTimes, eventCodes,
        susceptibleCounts, exposedCounts, infectiveCounts);
}

extern "C" void expLkhoodMH_vSEIR(SEIR_LIKELIHOOD_PARAMETERS)
{
    known_latent_loglik(1, parameters, infectionTimes, latencyTimes,
        removalTimes, initialSusceptibles, n, nR, infectionPressure,
        periodStatistic, logLikelihood, eventTimes, eventCodes,
        susceptibleCounts, exposedCounts, infectiveCounts);
}
