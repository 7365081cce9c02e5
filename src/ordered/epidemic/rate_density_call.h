#ifndef CONTAGIUM_RATE_DENSITY_CALL_H
#define CONTAGIUM_RATE_DENSITY_CALL_H

#include <Rinternals.h>

/* Internal test hook: infectionDM (removal FALSE) or removalDM (TRUE) on a
 * timeline built by R, e.g. the scratch that .C(consistent_SIR) returns. */
extern "C" SEXP rateDensityDM(SEXP removal, SEXP rate, SEXP eventTimes,
                              SEXP susceptibleCounts, SEXP infectiveCounts,
                              SEXP prior, SEXP otherRate);

#endif
