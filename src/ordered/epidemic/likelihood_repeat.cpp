/*
 * Checks its R arguments, then evaluates one of three SIR likelihoods repeatedly on the same
 * history. Each pass rebuilds the timeline in the same scratch arrays and overwrites the previous
 * results, so the value returned is that of the last pass. The checks come first because the
 * family code indexes a function table and the lengths size the scratch.
 */
#include <limits.h>

#include <R.h>
#include <Rinternals.h>

#include "contagium.h"
#include "likelihood_repeat.h"
#include "sir_statistics.h"

extern "C" SEXP repeat_sir_likelihood(SEXP family, SEXP parameters,
                                      SEXP infectionTimes,
                                      SEXP removalTimes,
                                      SEXP initialSusceptibles,
                                      SEXP repeats)
{
    int kind = Rf_asInteger(family), times = Rf_asInteger(repeats);
    int s0 = Rf_asInteger(initialSusceptibles);
    int n = Rf_length(removalTimes);
    // NA_INTEGER is the smallest int, so the test for negative values rejects a missing family
    // too.
    if (kind < 0 || kind > 2)
        Rf_error("`family` must be 0, 1 or 2, got %d", kind);
    if (TYPEOF(parameters) != REALSXP ||
        Rf_length(parameters) < (kind == 0 ? 2 : 3))
        Rf_error("`parameters` must be a double vector of %d values",
                 kind == 0 ? 2 : 3);
    if (TYPEOF(infectionTimes) != REALSXP ||
        TYPEOF(removalTimes) != REALSXP ||
        Rf_length(infectionTimes) != n || n < 1)
        Rf_error("infection and removal times must be double vectors of "
                 "equal, positive length");
    /* The timeline holds 2n events and counts from s0 plus the removals
     * at time 0, all in ints, as in the samplers. */
    if (n > INT_MAX / 4)
        Rf_error("at most %d removal times, got %d", INT_MAX / 4, n);
    if (times == NA_INTEGER || times < 1)
        Rf_error("`repeats` must be a positive whole number");
    if (s0 == NA_INTEGER || s0 < 0 || s0 > INT_MAX - n)
        Rf_error("`initialSusceptibles` must be a whole number in [0, %d]",
                 INT_MAX - n);

    // The order must follow the family codes, since `kind` is the index.
    static const SirLikelihoodFn forms[] = {
        expLkhoodMH_SIR, gammaLikelihood_SIR, weibullLikelihood_SIR
    };
    // With n at most INT_MAX / 4, neither 2 * n nor K + 1 can overflow.
    int K = 2 * n;
    double *t = (double *) R_alloc(K, sizeof(double));
    int *c = (int *) R_alloc(K, sizeof(int));
    int *S = (int *) R_alloc(K + 1, sizeof(int));
    int *I = (int *) R_alloc(K + 1, sizeof(int));
    double l = 0.0, pressure, statistic;
    // `times` is at least 1, so l is set by a likelihood before it is returned. The first
    // interrupt check comes after 1024 evaluations.
    for (int r = 0; r < times; r++) {
        forms[kind](REAL(parameters), REAL(infectionTimes),
                    REAL(removalTimes), &s0, &n, &n, &pressure, &statistic,
                    &l, t, c, S, I);
        /* No C++ object is alive here, so an interrupt may unwind. */
        if (r % 1024 == 1023) R_CheckUserInterrupt();
    }
    return Rf_ScalarReal(l);
}
