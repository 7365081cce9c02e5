/*
 * Verdicts of consistent_SIR and consistent_SEIR for R. The R wrappers have
 * checked the types and the lengths; the scratch comes from R_alloc.
 */
#include <R.h>
#include <Rinternals.h>

#include "contagium.h"
#include "feasibility.h"

/* R_alloc'd timeline scratch for K events (E only when withExposed). */
typedef struct {
    double *t;
    int *c, *S, *E, *I;
} Scratch;

// R reclaims R_alloc memory when the .Call ends, by return or by error, so nothing is freed here.
// The count arrays take K + 1 entries because entry j is the state before event j, which leaves
// one for the state after the last.
static Scratch timeline_scratch(int K, int withExposed)
{
    Scratch s;
    s.t = (double *) R_alloc(K, sizeof(double));
    s.c = (int *) R_alloc(K, sizeof(int));
    s.S = (int *) R_alloc(K + 1, sizeof(int));
    s.E = withExposed ? (int *) R_alloc(K + 1, sizeof(int)) : NULL;
    s.I = (int *) R_alloc(K + 1, sizeof(int));
    return s;
}

extern "C" SEXP feasible_SIR(SEXP infectionTimes, SEXP removalTimes,
                             SEXP initialSusceptibles)
{
    int n = Rf_length(removalTimes), m = Rf_asInteger(initialSusceptibles);
    // These tests must precede REAL(), and the equal lengths let n stand for both counts below.
    if (TYPEOF(infectionTimes) != REALSXP || TYPEOF(removalTimes) != REALSXP ||
        Rf_length(infectionTimes) != n)
        Rf_error("infection and removal times must be double vectors of "
                 "equal length");
    Scratch s = timeline_scratch(2 * n, 0);
    int ok = consistent_SIR(REAL(infectionTimes), REAL(removalTimes), &m, &n,
                            &n, s.t, s.c, s.S, s.I);
    return Rf_ScalarLogical(ok);
}

extern "C" SEXP feasible_SEIR(SEXP infectionTimes, SEXP latencyTimes,
                              SEXP removalTimes, SEXP initialSusceptibles)
{
    int n = Rf_length(removalTimes), m = Rf_asInteger(initialSusceptibles);
    if (TYPEOF(infectionTimes) != REALSXP || TYPEOF(latencyTimes) != REALSXP ||
        TYPEOF(removalTimes) != REALSXP || Rf_length(infectionTimes) != n ||
        Rf_length(latencyTimes) != n)
        Rf_error("infection, latency and removal times must be double "
                 "vectors of equal length");
    // The end of latency is a third event per individual: for n = 3 that makes 9 events and 10
    // entries in each count array.
    Scratch s = timeline_scratch(3 * n, 1);
    int ok = consistent_SEIR(REAL(infectionTimes), REAL(latencyTimes),
                             REAL(removalTimes), &m, &n, &n, s.t, s.c, s.S,
                             s.E, s.I);
    return Rf_ScalarLogical(ok);
}
