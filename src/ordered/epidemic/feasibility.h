#ifndef CONTAGIUM_FEASIBILITY_H
#define CONTAGIUM_FEASIBILITY_H

#include <Rinternals.h>

/* .Call forms of the feasibility checks, returning the verdict as a
 * logical (.C discards a routine's return value). */
extern "C" SEXP feasible_SIR(SEXP infectionTimes, SEXP removalTimes,
                             SEXP initialSusceptibles);
extern "C" SEXP feasible_SEIR(SEXP infectionTimes, SEXP latencyTimes,
                              SEXP removalTimes, SEXP initialSusceptibles);

#endif
