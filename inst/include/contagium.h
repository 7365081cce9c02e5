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

/* ---------------------------------------------------------------------
 * Truncated gamma and exponential draws, rate-mixture likelihoods and
 * per-rate log densities. Other packages reach the plain functions through
 * R_GetCCallable("contagium", "<name>"). The draws use R's generator and
 * expect the caller to hold its state (GetRNGstate ... PutRNGstate).
 * --------------------------------------------------------------------- */

/* One draw from the exponential (rate) or gamma (shape, rate) distribution
 * restricted to [a, b], by inversion with exactly one uniform. Equal ends
 * give a; b < a gives NaN. */
double trexponential(double a, double b, double rate);
double trgamma(double a, double b, double shape, double rate);

/* One draw from the gamma distribution with shape a > 0 and rate b
 * restricted to (0, t] (gamma_right, b >= 0) or [t, inf) (gamma_left,
 * b > 0), t > 0; NaN outside those limits. */
double gamma_right(double a, double b, double t);
double gamma_left(double a, double b, double t);

/* .Call: a real vector of count draws of gamma_right / gamma_left with the
 * first elements of shape, rate and truncation point. */
SEXP gammaRight(SEXP count, SEXP shape, SEXP rate, SEXP point);
SEXP gammaLeft(SEXP count, SEXP shape, SEXP rate, SEXP point);

/* Markov SIR log-likelihoods with a two-component mixture for one rate:
 * mixParams = (w, beta1, beta2, gamma) for the infection rate,
 * (w, beta, gamma1, gamma2) for the removal rate. Arguments otherwise as
 * for expLkhood_SIR. */
void infRateMixLkhood_SIR(double *mixParams, double *infectionTimes,
                          double *removalTimes, int *initialSusceptibles,
                          int *nI, int *nR, double *logLikelihood,
                          double *eventTimes, int *eventCodes,
                          int *susceptibleCounts, int *infectiveCounts);
void remRateMixLkhood_SIR(double *mixParams, double *infectionTimes,
                          double *removalTimes, int *initialSusceptibles,
                          int *nI, int *nR, double *logLikelihood,
                          double *eventTimes, int *eventCodes,
                          int *susceptibleCounts, int *infectiveCounts);

/* A built SIR timeline (K events, K + 1 counts) with the gamma prior and the
 * fixed other rate, read by infectionDM and removalDM. */
typedef struct {
    int eventCount;                 /* K */
    const int *susceptibleCounts;   /* S_0 .. S_K */
    const int *infectiveCounts;     /* I_0 .. I_K */
    int reserved;                   /* not read; free for the caller */
    const double *eventTimes;       /* t_0 .. t_{K-1} */
    const double *prior;            /* gamma prior (shape, rate) */
    double otherRate;               /* gamma for infectionDM, beta for
                                       removalDM */
} RateDensityData;

/* Log density (up to a constant) of the infection rate (infectionDM) or
 * the removal rate (removalDM) at `rate`; data points to a RateDensityData.
 * A timeline whose first two times are equal gives -Inf. */
double infectionDM(double rate, void *data);
double removalDM(double rate, void *data);

#ifdef __cplusplus
}
#endif

#endif /* CONTAGIUM_H */
