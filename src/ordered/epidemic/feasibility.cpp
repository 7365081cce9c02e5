/*
 * Verdicts of consistent_SIR and consistent_SEIR for R. The R wrappers have
 * checked the types and the lengths; the scratch comes from R_alloc.
 */
#include <R.h>
#include <Rinternals.h>

#include "contagium.h"
#include "feasibility.h"

extern "C" SEXP feasible_SIR(SEXP infectionTimes, SEXP removalTimes,
                             SEXP initialSusceptibles)
{
    int n = Rf_length(removalTimes), m = Rf_asInteger(initialSusceptibles);
    if (TYPEOF(infectionTimes) != REALSXP || TYPEOF(removalTimes) != REALSXP ||
        Rf_length(infectionTimes) != n)
        Rf_error("infection and removal times must be double vectors of "
                 "equal length");
    int K = 2 * n;
    double *t = (double *) R_alloc(K, sizeof(double));
    int *c = (int *) R_alloc(K, sizeof(int));
    int *S = (int *) R_alloc(K + 1, sizeof(int));
    int *I = (int *) R_alloc(K + 1, sizeof(int));
    int ok = consistent_SIR(REAL(infectionTimes), REAL(removalTimes), &m, &n,
                            &n, t, c, S, I);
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
    int K = 3 * n;
    double *t = (double *) R_alloc(K, sizeof(double));
    int *c = (int *) R_alloc(K, sizeof(int));
    int *S = (int *) R_alloc(K + 1, sizeof(int));
    int *E = (int *) R_alloc(K + 1, sizeof(int));
    int *I = (int *) R_alloc(K + 1, sizeof(int));
    int ok = consistent_SEIR(REAL(infectionTimes), REAL(latencyTimes),
                             REAL(removalTimes), &m, &n, &n, t, c, S, E, I);
    return Rf_ScalarLogical(ok);
}
