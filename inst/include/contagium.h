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

/* ------------------------------------------------------------------------
 * Non-Markov SIR: slice sampling, shape log densities, gamma and Weibull
 * likelihoods and samplers.
 * ------------------------------------------------------------------------ */

/* A log density (up to a constant) at x; `data` is handed through untouched
 * by the one-dimensional samplers that take it. */
typedef double (*LogDensityFn)(double x, void *data);

/* Slice sampling for a point with y < f(x). The caller holds R's random
 * number state (GetRNGstate) while calling these.
 *
 * steppingOut: an interval around x0 of initial width 1, stepped out by
 * whole units at most 9 times, never left of 0.01 or right of 100.
 * steppingOutShrinkage: a new point of [L, R] inside the slice, written
 * through x (the current point on entry). */
void steppingOut(double y, double x0, void *data, LogDensityFn f, double *L,
                 double *R);
void steppingOutShrinkage(double y, double *x, void *data, LogDensityFn f,
                          double L, double R);

/* doubling: an interval around x0 of initial width 0.1, doubled at most 3
 * times, with no domain limits. doublingShrinkage: a new point drawn from
 * that interval with the acceptance test that keeps doubling reversible. */
void doubling(double y, double x0, void *data, LogDensityFn f, double *L,
              double *R);
void doublingShrinkage(double y, double *x, void *data, LogDensityFn f,
                       double L, double R);

/* The data behind the shape log densities: `count` infectious periods from
 * start[i] to end[i], the two hyper-parameters of the gamma prior on the
 * shape and the current second period parameter theta. The Weibull forms
 * read prior as (shape, rate), the gamma forms as (rate, shape). Owns
 * nothing. */
typedef struct {
    int count;
    double *start;
    double *end;
    double *prior;
    double rate;
} ShapeDensityData;

/* Log full-conditional density of the shape (LogDensityFn form), its
 * negative as a minimiser objective (par[0] is the shape; k is not read),
 * the derivative of that negative, and the second derivative of the log
 * density. `data` points to a ShapeDensityData. gammaShapelkhood leaves out
 * the term -theta * sum(d), which does not depend on the shape. */
double weiShapelkhoodARS(double x, void *data);
double gammaShapelkhoodARS(double x, void *data);
double weiShapelkhood(int k, double *par, void *data);
double gammaShapelkhood(int k, double *par, void *data);
void weiFderivShape(int k, double *par, double *grad, void *data);
void gammaFderivShape(int k, double *par, double *grad, void *data);
double weiSderivShape(double x, void *data);
double gammaSderivShape(double x, void *data);

/* Log-likelihood of a complete SIR history with gamma (shape a, rate theta)
 * or Weibull (survival exp(-theta d^a)) infectious periods; parameters =
 * (beta, theta, a). The internal forms also return the infection pressure
 * and the period statistic: the sum of the periods d (gamma) or of d^a
 * (Weibull). */
void gammaLikelihood_SIR(double *parameters, double *infectionTimes,
                         double *removalTimes, int *initialSusceptibles,
                         int *nI, int *nR, double *infectionPressure,
                         double *periodStatistic, double *logLikelihood,
                         double *eventTimes, int *eventCodes,
                         int *susceptibleCounts, int *infectiveCounts);
void weibullLikelihood_SIR(double *parameters, double *infectionTimes,
                           double *removalTimes, int *initialSusceptibles,
                           int *nI, int *nR, double *infectionPressure,
                           double *periodStatistic, double *logLikelihood,
                           double *eventTimes, int *eventCodes,
                           int *susceptibleCounts, int *infectiveCounts);
void gammaLkhood_SIR(double *parameters, double *infectionTimes,
                     double *removalTimes, int *initialSusceptibles, int *nI,
                     int *nR, double *logLikelihood, double *eventTimes,
                     int *eventCodes, int *susceptibleCounts,
                     int *infectiveCounts);
void weibullLkhood_SIR(double *parameters, double *infectionTimes,
                       double *removalTimes, int *initialSusceptibles,
                       int *nI, int *nR, double *logLikelihood,
                       double *eventTimes, int *eventCodes,
                       int *susceptibleCounts, int *infectiveCounts);

/* MCMC samplers for gamma and Weibull infectious periods, the shape updated
 * by slice sampling; the nine arguments of expMH_SIR. */
SEXP gammaMH_SIR(SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
                 SEXP priors, SEXP initialValues, SEXP iterations,
                 SEXP burnIn, SEXP thin, SEXP sampleSize);
SEXP weibullMH_SIR(SEXP initialSusceptibles, SEXP removalTimes,
                   SEXP settings, SEXP priors, SEXP initialValues,
                   SEXP iterations, SEXP burnIn, SEXP thin, SEXP sampleSize);

/* Other packages (LinkingTo: contagium) reach the slice routines and the
 * shape densities through R's registry of C-callable routines, under the
 * names above, for example
 *   typedef void (*SliceStep)(double, double, void *, LogDensityFn,
 *                             double *, double *);
 *   SliceStep step = (SliceStep) contagium_callable("steppingOut");   */
#include <R_ext/Rdynload.h>
static inline DL_FUNC contagium_callable(const char *name)
{
    return R_GetCCallable("contagium", name);
}

#ifdef __cplusplus
}
#endif

#endif /* CONTAGIUM_H */
