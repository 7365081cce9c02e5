/*
 * contagium.h: public declarations of the contagium native library.
 *
 * Every function below has C linkage. Pointer-argument functions follow the
 * convention of R's .C interface: all arguments are pointers, results are
 * written through them, and scratch arrays belong to the caller.
 *
 * Epidemic histories are described per individual: element j of every time
 * vector belongs to the individual removed at element j of the removal
 * times, which are in ascending order.
 */
#ifndef CONTAGIUM_H
#define CONTAGIUM_H

#include <Rinternals.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Named-list lookup: the first element of `list` whose name is `name`, or
 * R_NilValue when no element has that name. Allocates nothing. */
SEXP getListElement(SEXP list, const char *name);

/* Feasibility of an epidemic history. Both build the event timeline into the
 * scratch arrays (K events, K + 1 counts; K = nI + nR for SIR, nR + 2 n for
 * SEIR) and return 1 when every infection after the first finds an
 * infective, 0 otherwise. */
int consistent_SIR(double *infectionTimes, double *removalTimes,
                   int *initialSusceptibles, int *nI, int *nR,
                   double *eventTimes, int *eventCodes,
                   int *susceptibleCounts, int *infectiveCounts);
int consistent_SEIR(double *infectionTimes, double *latencyTimes,
                    double *removalTimes, int *initialSusceptibles, int *n,
                    int *nR, double *eventTimes, int *eventCodes,
                    int *susceptibleCounts, int *exposedCounts,
                    int *infectiveCounts);

/* Log-likelihood of a complete Markov SIR history; rates = (beta, gamma). */
void expLkhood_SIR(double *rates, double *infectionTimes, double *removalTimes,
                   int *initialSusceptibles, int *nI, int *nR,
                   double *logLikelihood, double *eventTimes, int *eventCodes,
                   int *susceptibleCounts, int *infectiveCounts);

/* The same value, with the infection pressure and the sum of infectious
 * periods that the Gibbs updates of beta and gamma need. */
void expLkhoodMH_SIR(double *rates, double *infectionTimes,
                     double *removalTimes, int *initialSusceptibles, int *nI,
                     int *nR, double *infectionPressure,
                     double *infectiousPeriodSum, double *logLikelihood,
                     double *eventTimes, int *eventCodes,
                     int *susceptibleCounts, int *infectiveCounts);

/* MCMC samplers, called through .Call with the same nine arguments. */
SEXP expMH_SIR(SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
               SEXP priors, SEXP initialValues, SEXP iterations, SEXP burnIn,
               SEXP thin, SEXP sampleSize);

/* ---- Markov SEIR ------------------------------------------------------ */

/* Log-likelihood of a complete Markov SEIR history; rates = (beta, delta,
 * gamma): infection, latency and removal rates. latencyTimes are the ends
 * of the latent periods. The scratch holds K = nR + 2 n events. */
void expLkhood_SEIR(double *rates, double *infectionTimes,
                    double *latencyTimes, double *removalTimes,
                    int *initialSusceptibles, int *n, int *nR,
                    double *logLikelihood, double *eventTimes,
                    int *eventCodes, int *susceptibleCounts,
                    int *exposedCounts, int *infectiveCounts);

/* The same value, with the infection pressure and the sums of latent and
 * infectious periods that the Gibbs updates of the three rates need. */
void expLkhoodMH_SEIR(double *rates, double *infectionTimes,
                      double *latencyTimes, double *removalTimes,
                      int *initialSusceptibles, int *n, int *nR,
                      double *infectionPressure, double *latentPeriodSum,
                      double *infectiousPeriodSum, double *logLikelihood,
                      double *eventTimes, int *eventCodes,
                      int *susceptibleCounts, int *exposedCounts,
                      int *infectiveCounts);

/* Likelihoods of the samplers with a known latent period m; rates =
 * (beta, 1/m, gamma). The fixed-latent form scores no event term for the
 * ends of latency (all latent periods equal m); the variable form equals
 * expLkhoodMH_SEIR. Both return the infection pressure and the sum of
 * infectious periods. */
void expLkhoodMH_fSEIR(double *rates, double *infectionTimes,
                       double *latencyTimes, double *removalTimes,
                       int *initialSusceptibles, int *n, int *nR,
                       double *infectionPressure, double *infectiousPeriodSum,
                       double *logLikelihood, double *eventTimes,
                       int *eventCodes, int *susceptibleCounts,
                       int *exposedCounts, int *infectiveCounts);
void expLkhoodMH_vSEIR(double *rates, double *infectionTimes,
                       double *latencyTimes, double *removalTimes,
                       int *initialSusceptibles, int *n, int *nR,
                       double *infectionPressure, double *infectiousPeriodSum,
                       double *logLikelihood, double *eventTimes,
                       int *eventCodes, int *susceptibleCounts,
                       int *exposedCounts, int *infectiveCounts);

/* Markov SEIR samplers: latency rate estimated (expMH_SEIR), every latent
 * period of length "fixedLatent" (expMH_fSEIR), exponential latent periods
 * of mean "fixedLatent" (expMH_vSEIR). */
SEXP expMH_SEIR(SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
                SEXP priors, SEXP initialValues, SEXP iterations, SEXP burnIn,
                SEXP thin, SEXP sampleSize);
SEXP expMH_fSEIR(SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
                 SEXP priors, SEXP initialValues, SEXP iterations,
                 SEXP burnIn, SEXP thin, SEXP sampleSize);
SEXP expMH_vSEIR(SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
                 SEXP priors, SEXP initialValues, SEXP iterations,
                 SEXP burnIn, SEXP thin, SEXP sampleSize);

#ifdef __cplusplus
}
#endif

#endif /* CONTAGIUM_H */
