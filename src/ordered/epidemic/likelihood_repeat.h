#ifndef CONTAGIUM_LIKELIHOOD_REPEAT_H
#define CONTAGIUM_LIKELIHOOD_REPEAT_H

#include <Rinternals.h>

/* Internal hook for bench/: evaluates the samplers' SIR likelihood of one
 * history `repeats` times over one scratch, so that R can time a single
 * from-scratch evaluation without the cost of .C's copies. family: 0
 * exponential (expLkhoodMH_SIR), 1 gamma (gammaLikelihood_SIR), 2 Weibull
 * (weibullLikelihood_SIR). Returns the log-likelihood. */
extern "C" SEXP repeat_sir_likelihood(SEXP family, SEXP parameters,
                                      SEXP infectionTimes,
                                      SEXP removalTimes,
                                      SEXP initialSusceptibles,
                                      SEXP repeats);

#endif
