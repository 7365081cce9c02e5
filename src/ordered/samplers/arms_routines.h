/*
 * .Call routines of adaptive rejection Metropolis sampling, for the
 * registration table: the seed setter behind arms_seed() and the internal
 * test hooks.
 */
#ifndef CONTAGIUM_ARMS_ROUTINES_H
#define CONTAGIUM_ARMS_ROUTINES_H

#include <Rinternals.h>

extern "C" {
SEXP arms_seed_set(SEXP seed);
SEXP arms_test_run(SEXP density, SEXP parameters, SEXP initialX, SEXP bounds,
                   SEXP convexity, SEXP capacity, SEXP metropolis,
                   SEXP previous, SEXP sampleCount, SEXP centilePercents,
                   SEXP maxTrials);
SEXP arms_test_simple(SEXP density, SEXP parameters, SEXP initialCount,
                      SEXP bounds, SEXP metropolis, SEXP previous,
                      SEXP calls, SEXP chain);
SEXP arms_test_fault(SEXP which);
}

#endif
