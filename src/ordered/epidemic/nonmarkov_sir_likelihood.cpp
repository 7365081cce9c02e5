/*
 * SIR log-likelihoods of complete histories with Markov infection and gamma
 * or Weibull infectious periods; parameters = (beta, theta, a). They share
 * the infection-process terms of the Markov likelihood and differ only in
 * the period term (period_terms.h).
 */
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "likelihood_parameters.h"
#include "period_terms.h"

extern "C" void gammaLikelihood_SIR(SIR_LIKELIHOOD_PARAMETERS)
{
    sir_period_loglik(gamma_term, parameters[0], parameters[1], parameters[2],
                      infectionTimes, removalTimes, *initialSusceptibles, *nI,
                      *nR, infectionPressure, periodStatistic, logLikelihood,
                      eventTimes, eventCodes, susceptibleCounts,
                      infectiveCounts);
}

extern "C" void weibullLikelihood_SIR(SIR_LIKELIHOOD_PARAMETERS)
{
    sir_period_loglik(weibull_term, parameters[0], parameters[1],
                      parameters[2], infectionTimes, removalTimes,
                      *initialSusceptibles, *nI, *nR, infectionPressure,
                      periodStatistic, logLikelihood, eventTimes, eventCodes,
                      susceptibleCounts, infectiveCounts);
}

extern "C" void gammaLkhood_SIR(SIR_SCORE_PARAMETERS)
{
    sir_score(gammaLikelihood_SIR, parameters, infectionTimes, removalTimes,
              initialSusceptibles, nI, nR, logLikelihood, eventTimes,
              eventCodes, susceptibleCounts, infectiveCounts);
}

extern "C" void weibullLkhood_SIR(SIR_SCORE_PARAMETERS)
{
    sir_score(weibullLikelihood_SIR, parameters, infectionTimes, removalTimes,
              initialSusceptibles, nI, nR, logLikelihood, eventTimes,
              eventCodes, susceptibleCounts, infectiveCounts);
}
