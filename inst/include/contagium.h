/*
 * contagium.h: public declarations of the contagium native library.
 *
 * Every function below has C linkage. Pointer-argument functions follow the
 * convention of R's .C interface: all arguments are pointers, results are
 * written through them, and scratch arrays belong to the caller.
 *
 * The pointer-argument functions trust their counts: nI, n and nR must not
 * exceed the lengths of the vectors passed, the scratch arrays must hold K
 * events and K + 1 counts, and n must equal nR. Nothing is checked. From R,
 * call the twin `<name>_checked` through .Call with the same arguments: it
 * checks every length, type and count first (an R error naming the
 * argument otherwise) and returns the arguments after the call, as .C does.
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

/* A log density (up to an additive constant) at x; `data` is handed through
 * untouched by the one-dimensional samplers that take it (slice sampling,
 * adaptive rejection Metropolis sampling). */
typedef double (*LogDensityFn)(double x, void *data);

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
 * Adaptive rejection Metropolis sampling
 * ------------------------------------------------------------------------ */


/* Draws sampleCount values from the density exp(logDensity) restricted to
 * [*lowerBound, *upperBound] by adaptive rejection sampling, or, with
 * useMetropolis nonzero, by adaptive rejection Metropolis sampling from
 * *previousX (read only; a caller chaining draws passes the last draw
 * itself). initialX: initialCount (at least 3) strictly increasing
 * abscissae strictly inside the bounds; capacity: envelope points, at least
 * 2 initialCount + 1; *convexity (at least 0) widens the envelope where the
 * density is not log-concave, with the Metropolis step on. The
 * centileCount envelope centiles at centilePercents (each in [0, 100]) go
 * to centiles. *evalCount is set to 0 once the arguments are accepted and
 * counts the log-density evaluations.
 *
 * Returns 0 when all draws are made; 1001 initialCount < 3; 1002 capacity
 * too small; 1003 an initial point not inside the bounds; 1004 initial
 * points not increasing; 1005 a centile percentage outside [0, 100]; 1007
 * previous value outside the bounds (Metropolis step on); 1008 convexity
 * below 0; 2000 the density is not log-concave (Metropolis step off),
 * draws made so far are kept. A NaN fails the check it reaches.
 *
 * Uniforms come from the package's own generator (see arms_seed() in R),
 * not from R's: the caller need not hold R's random number state.
 * Storage is taken from R_alloc and released before returning, together
 * with anything the callback took from R_alloc during the call. A broken
 * internal invariant, which only a non-finite log density can cause,
 * raises an R error naming the check. */
int arms(double *initialX, int initialCount, double *lowerBound,
         double *upperBound, LogDensityFn logDensity, void *densityData,
         double *convexity, int capacity, int useMetropolis,
         double *previousX, double *samples, int sampleCount,
         double *centilePercents, double *centiles, int centileCount,
         int *evalCount);

/* One draw into *sample by arms() with initialCount equally spaced
 * initial points, convexity 1, capacity 100 and no centiles; returns the
 * code of that call (*sample is written only on success). */
int arms_simple(int initialCount, double *lowerBound, double *upperBound,
                LogDensityFn logDensity, void *densityData,
                int useMetropolis, double *previousX, double *sample);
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
/* ------------------------------------------------------------------------
 * Markov SEIR likelihoods and samplers
 * ------------------------------------------------------------------------ */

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

/* ------------------------------------------------------------------------
 * Non-Markov SIR: slice sampling, shape log densities, gamma and Weibull
 * likelihoods and samplers.
 * ------------------------------------------------------------------------ */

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

/* Their twins with the shape drawn by adaptive rejection sampling
 * (arms_simple, 10 initial points on [2^-52, 10]), whose uniforms come from
 * the package's own generator; in gammaMH_SIRars the first infection time
 * is redrawn relative to the second and a case removed at time 0 is bounded
 * by its neighbours like any other. */
SEXP gammaMH_SIRars(SEXP initialSusceptibles, SEXP removalTimes,
                    SEXP settings, SEXP priors, SEXP initialValues,
                    SEXP iterations, SEXP burnIn, SEXP thin,
                    SEXP sampleSize);
SEXP weibullMH_SIRars(SEXP initialSusceptibles, SEXP removalTimes,
                      SEXP settings, SEXP priors, SEXP initialValues,
                      SEXP iterations, SEXP burnIn, SEXP thin,
                      SEXP sampleSize);
/* ------------------------------------------------------------------------
 * Non-Markov SEIR with a known latent period m: gamma and Weibull
 * infectious periods.
 * ------------------------------------------------------------------------ */

/* Log-likelihoods of a complete SEIR history with every latent period of
 * length m and gamma (shape alpha, rate lambda) or Weibull (survival
 * exp(-lambda d^alpha)) infectious periods; parameters = (beta, 1/m,
 * lambda, alpha). Arguments as for expLkhoodMH_fSEIR; periodStatistic
 * receives the sum of the infectious periods d (gamma) or of d^alpha
 * (Weibull). With alpha = 1 both equal expLkhoodMH_fSEIR with removal rate
 * lambda. */
void gammaLikelihood_fSEIR(double *parameters, double *infectionTimes,
                           double *latencyTimes, double *removalTimes,
                           int *initialSusceptibles, int *n, int *nR,
                           double *infectionPressure, double *periodStatistic,
                           double *logLikelihood, double *eventTimes,
                           int *eventCodes, int *susceptibleCounts,
                           int *exposedCounts, int *infectiveCounts);
void weibullLikelihood_fSEIR(double *parameters, double *infectionTimes,
                             double *latencyTimes, double *removalTimes,
                             int *initialSusceptibles, int *n, int *nR,
                             double *infectionPressure,
                             double *periodStatistic, double *logLikelihood,
                             double *eventTimes, int *eventCodes,
                             int *susceptibleCounts, int *exposedCounts,
                             int *infectiveCounts);

/* MCMC samplers for a known latent period with gamma or Weibull infectious
 * periods, the shape updated by slice sampling; the nine arguments of
 * expMH_SIR. */
SEXP gammaMH_fSEIR(SEXP initialSusceptibles, SEXP removalTimes,
                   SEXP settings, SEXP priors, SEXP initialValues,
                   SEXP iterations, SEXP burnIn, SEXP thin, SEXP sampleSize);
SEXP weibullMH_fSEIR(SEXP initialSusceptibles, SEXP removalTimes,
                     SEXP settings, SEXP priors, SEXP initialValues,
                     SEXP iterations, SEXP burnIn, SEXP thin,
                     SEXP sampleSize);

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
