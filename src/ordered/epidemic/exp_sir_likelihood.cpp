/*
 * Markov SIR log-likelihood of a complete history: infections at rate
 * beta S I, exponential infectious periods with rate gamma; parameters =
 * (beta, gamma).
 */
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "likelihood_parameters.h"
#include "period_terms.h"

extern "C" void expLkhoodMH_SIR(SIR_LIKELIHOOD_PARAMETERS)
{
    sir_period_loglik(exponential_term, parameters[0], parameters[1], 1.0,
                      infectionTimes, removalTimes, *initialSusceptibles, *nI,
                      *nR, infectionPressure, periodStatistic, logLikelihood,
                      eventTimes, eventCodes, susceptibleCounts,
                      infectiveCounts);
}

extern "C" void expLkhood_SIR(SIR_SCORE_PARAMETERS)
{
    sir_score(expLkhoodMH_SIR, parameters, infectionTimes, removalTimes,
              initialSusceptibles, nI, nR, logLikelihood, eventTimes,
              eventCodes, susceptibleCounts, infectiveCounts);
}
