/*
 * gammaMH_SIR and weibullMH_SIR: MCMC for the SIR model with gamma or
 * Weibull infectious periods (shape a, second parameter theta), observed
 * through removal times.
 *
 * Each iteration draws beta and theta from their gamma full conditionals,
 * updates a by slice sampling of its log density, and moves one infection
 * time by a Metropolis-Hastings step. The two samplers differ in a few
 * fixed points, gathered in SirPeriodFamily: the gamma sampler never
 * proposes individual 0 but redraws its infection time directly from its
 * gamma conditional; the Weibull sampler proposes every individual,
 * individual 0 included, and has no direct draw.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "frame.h"
#include "shape_domain.h"

// Both families' likelihoods share this signature, so the sampler can call either through one
// pointer. All arguments go by address: the parameters, infection and removal times and sizes are
// read, the two statistics P and Q and the log-likelihood are written, and the last four arrays
// are work space.
typedef void (*SirLikelihoodFn)(double *, double *, double *, int *, int *,
                                int *, double *, double *, double *,
                                double *, int *, int *, int *);

// The members must come from the same family: the Q that the likelihood returns is used in a theta
// draw whose shape depends on isGamma.
typedef struct {
    const SamplerLayout *layout;
    SirLikelihoodFn likelihood;
    LogDensityFn shapeDensity;
    // Also decides whether the "theta" prior is read and which starting conditions are checked.
    int isGamma;  /* the gamma sampler's variants of the steps below */
} SirPeriodFamily;

static const FrameKey gammaSirKeys[] = {
    {LIST_SETTINGS, "verbose", KEY_INTEGER},
    {LIST_SETTINGS, "missingInfectionTimes", KEY_INTEGER},
    {LIST_SETTINGS, "infectedBeforeDay", KEY_INDIVIDUAL},
    {LIST_SETTINGS, "minimumLikelyInfectionTime", KEY_SCALAR},
    {LIST_PRIORS, "infectionRate", KEY_PAIR},
    {LIST_PRIORS, "infectiousScale", KEY_PAIR},
    {LIST_PRIORS, "infectiousShape", KEY_PAIR},
    {LIST_PRIORS, "theta", KEY_PAIR},
    {LIST_INITIAL_VALUES, "infectionTimes", KEY_INDIVIDUAL},
    {LIST_INITIAL_VALUES, "infectionRate", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "infectiousScale", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "infectiousShape", KEY_SCALAR},
};

/* The Weibull sampler reads no "theta" prior. */
static const FrameKey weibullSirKeys[] = {
    {LIST_SETTINGS, "verbose", KEY_INTEGER},
    {LIST_SETTINGS, "missingInfectionTimes", KEY_INTEGER},
    {LIST_SETTINGS, "infectedBeforeDay", KEY_INDIVIDUAL},
    {LIST_SETTINGS, "minimumLikelyInfectionTime", KEY_SCALAR},
    {LIST_PRIORS, "infectionRate", KEY_PAIR},
    {LIST_PRIORS, "infectiousScale", KEY_PAIR},
    {LIST_PRIORS, "infectiousShape", KEY_PAIR},
    {LIST_INITIAL_VALUES, "infectionTimes", KEY_INDIVIDUAL},
    {LIST_INITIAL_VALUES, "infectionRate", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "infectiousScale", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "infectiousShape", KEY_SCALAR},
};

static const SamplerLayout gammaSirLayout = {
    "gammaMH_SIR", 1, PROGRESS_VERBOSE_ONE, 0,
    gammaSirKeys, (int) (sizeof gammaSirKeys / sizeof gammaSirKeys[0])
};

static const SamplerLayout weibullSirLayout = {
    "weibullMH_SIR", 1, PROGRESS_VERBOSE_ONE, 0,
    weibullSirKeys, (int) (sizeof weibullSirKeys / sizeof weibullSirKeys[0])
};

static const SirPeriodFamily gammaFamily = {
    &gammaSirLayout, gammaLikelihood_SIR, gammaShapelkhoodARS, 1
};

static const SirPeriodFamily weibullFamily = {
    &weibullSirLayout, weibullLikelihood_SIR, weiShapelkhoodARS, 0
};

/* The limits the updates rely on, checked before the loop. */
static void check_limits(const SamplerFrame *f, const SirPeriodFamily *fam,
                         int missing, double a, const double *thetaPrior)
{
    // Written as a negated conjunction so that a NaN shape is refused too.
    if (!(a >= SHAPE_LOW && a <= SHAPE_HIGH))
        frame_fail(f, "initialValues$infectiousShape must lie in [%g, %g], "
                   "got %g", SHAPE_LOW, SHAPE_HIGH, a);
    // The conditions below concern only the infection time moves; with fixed infection times no
    // neighbour is read and no first time is drawn.
    if (!missing) return;
    int n = f->n;
    const double *rem = f->removalTimes;
    // With one individual the bounds of a proposal would read I[1] or I[-1].
    if (n < 2)
        frame_fail(f, "needs at least 2 removal times to update infection "
                   "times, got %d", n);
    /* A proposal for an individual removed at time 0 is bounded by the next
     * individual's infection time. */
    if (rem[n - 1] == 0.0)
        frame_fail(f, "the last removal time must not be 0, got %g",
                   rem[n - 1]);
    if (fam->isGamma) {
        // Here thetaPrior is the caller's firstPrior, the pair under "theta", not the
        // infectiousScale pair. The bound is strict because the draw has shape a + theta[0] - 1: a
        // = 1 with theta[0] = 0 would give shape 0.
        if (!(a + thetaPrior[0] > 1))
            frame_fail(f, "infectiousShape + theta[1] must exceed 1 for the "
                       "draw of the first infection time, got %g + %g", a,
                       thetaPrior[0]);
    } else if (rem[0] != 0.0) {
        /* Individual 0's proposals run from the earliest likely time to
         * I_1, which needs it removed at the time origin. */
        frame_fail(f, "the first removal time must be 0, got %g", rem[0]);
    }
}

// Runs either sampler. The likelihood call that closes one iteration supplies the P and Q from
// which the next one draws beta and theta, so these must describe the current I, theta and a
// whenever the loop starts over.
static SEXP slice_mh_sir(const SirPeriodFamily *fam, SEXP initialSusceptibles,
                         SEXP removalTimes, SEXP settings, SEXP priors,
                         SEXP initialValues, SEXP iterations, SEXP burnIn,
                         SEXP thin, SEXP sampleSize)
{
    SamplerFrame f;
    frame_open(&f, fam->layout, initialSusceptibles, removalTimes, settings,
               priors, initialValues, iterations, burnIn, thin, sampleSize);
    // Zero keeps the infection times at their starting values; only beta, theta and a are then
    // updated.
    int missing = frame_integer(&f, LIST_SETTINGS, "missingInfectionTimes");
    double earliest = frame_scalar(&f, LIST_SETTINGS,
                                   "minimumLikelyInfectionTime");
    int n = f.n, p = f.initialSusceptibles;
    double *rem = f.removalTimes;

    // firstPrior stays at zero for the Weibull sampler, which never uses it.
    double betaPrior[2], thetaPrior[2], firstPrior[2] = {0.0, 0.0};
    // R_alloc memory is reclaimed by R when the .Call ends, even if an R error jumps out of this
    // function.
    double *shapePrior = (double *) R_alloc(2, sizeof(double));
    frame_pair(&f, LIST_PRIORS, "infectionRate", betaPrior);
    frame_pair(&f, LIST_PRIORS, "infectiousScale", thetaPrior);
    frame_pair(&f, LIST_PRIORS, "infectiousShape", shapePrior);
    if (fam->isGamma) frame_pair(&f, LIST_PRIORS, "theta", firstPrior);
    double beta = frame_scalar(&f, LIST_INITIAL_VALUES, "infectionRate");
    double theta = frame_scalar(&f, LIST_INITIAL_VALUES, "infectiousScale");
    double a = frame_scalar(&f, LIST_INITIAL_VALUES, "infectiousShape");
    check_limits(&f, fam, missing, a, firstPrior);

    SEXP logLikChain, betaChain, thetaChain, shapeChain, meanTimes;
    double *logLik = frame_chain(&f, &logLikChain);
    double *betas = frame_chain(&f, &betaChain);
    double *thetas = frame_chain(&f, &thetaChain);
    double *shapes = frame_chain(&f, &shapeChain);
    // Holds beta, theta and a, in the order the likelihoods expect.
    double *par = frame_reals(&f, 3, NULL);
    double *I = frame_reals(&f, n, NULL);
    double *V = frame_reals(&f, n, NULL);
    double *D = frame_reals(&f, n, NULL);
    // Collects sums of the kept infection times, turned into means after the loop.
    double *M = frame_reals(&f, n, &meanTimes);
    const double *start = frame_values(&f, LIST_INITIAL_VALUES,
                                       "infectionTimes");
    const double *before = frame_values(&f, LIST_SETTINGS,
                                        "infectedBeforeDay");
    for (int j = 0; j < n; j++) {
        I[j] = V[j] = start[j];
        D[j] = before[j];
    }
    TimelineScratch tl;
    // Two events per individual, an infection and a removal.
    frame_timeline(&f, 2 * n, 0, &tl);
    par[0] = beta;
    par[1] = theta;
    par[2] = a;

    double l, P, Q;
    // Needed for P and Q, which the first rate draws use; this l is replaced before anything is
    // stored.
    fam->likelihood(par, I, rem, &p, &n, &n, &P, &Q, &l, tl.times, tl.codes,
                    tl.susceptible, tl.infective);
    ShapeDensityData *record =
        (ShapeDensityData *) R_alloc(1, sizeof(ShapeDensityData));

    int accepted = 0;
    for (int i = 1; i <= f.iterations; i++) {
        // Rf_rgamma takes a scale, hence the reciprocal of the rate. The first case is infected by
        // nobody, so n - 1 infections count. With prior (1, 0.5), n = 5 and P = 19.5 the shape is
        // 5 and the rate 20, a mean of 0.25.
        beta = Rf_rgamma(betaPrior[0] + n - 1, 1 / (betaPrior[1] + P));
        /* Gamma periods: shape n a from the periods' densities; Weibull:
         * n, with Q the sum of d^a. */
        double thetaShape = fam->isGamma ? thetaPrior[0] + n * a
                                         : thetaPrior[0] + n;
        theta = Rf_rgamma(thetaShape, 1 / (thetaPrior[1] + Q));

        record->count = n;
        // A pointer, not a copy, so the density sees the infection times as they now stand.
        record->start = I;
        record->end = rem;
        record->prior = shapePrior;
        record->rate = theta;
        double L, R;
        // Subtracting a unit exponential from the log density is the log of a uniform height under
        // the density, for example -12 - 0.7 = -12.7. The next two calls bracket the slice above
        // that height and then draw the new a inside the bracket, overwriting a.
        double y = fam->shapeDensity(a, record) - exp_rand();
        steppingOut(y, a, record, fam->shapeDensity, &L, &R);
        steppingOutShrinkage(y, &a, record, fam->shapeDensity, L, R);

        par[0] = beta;
        par[1] = theta;
        par[2] = a;

        if (missing) {
            double lCur, lProp;
            // The current history is rescored because beta, theta and a have changed; both sides
            // of the ratio must use the same parameters.
            fam->likelihood(par, I, rem, &p, &n, &n, &P, &Q, &lCur,
                            tl.times, tl.codes, tl.susceptible, tl.infective);
            // For n = 5 and a uniform of 0.3, gamma gives ceil(1.2) = 2 and Weibull floor(1.5) =
            // 1. The ranges are 1 to n - 1 and 0 to n - 1.
            int k = fam->isGamma ? (int) ceil(unif_rand() * (n - 1))
                                 : (int) floor(unif_rand() * n);
            double lower, upper;
            // This branch also keeps I[k - 1] from being read at k = 0, since the Weibull sampler
            // requires rem[0] to be 0. I[k + 1] exists because the last removal time is not 0.
            if (rem[k] == 0.0) {
                lower = earliest;
                upper = I[k + 1];
            } else if (k == n - 1) {
                lower = I[k - 1];
                upper = D[k];
            } else {
                lower = I[k - 1];
                // The window keeps the infection times in order and does not depend on I[k], so
                // the uniform proposal density cancels from the ratio. Neighbours at 2 and 6 with
                // D[k] = 5 give the window 2 to 5, density 1/3 in both directions.
                upper = D[k] < I[k + 1] ? D[k] : I[k + 1];
            }
            V[k] = Rf_runif(lower, upper);
            // This overwrites P and Q with the statistics of the proposal, even if it is then
            // rejected.
            fam->likelihood(par, V, rem, &p, &n, &n, &P, &Q, &lProp,
                            tl.times, tl.codes, tl.susceptible, tl.infective);
            double u = fam->isGamma ? unif_rand() : Rf_runif(0, 1);
            /* A NaN difference compares false and rejects. */
            if (log(u) < lProp - lCur) {
                I[k] = V[k];
                // Counts only these accepted moves, not the direct draws of I[0].
                accepted++;
            }
            if (fam->isGamma) {
                /* Minus individual 0's infection time is its period up to
                 * the time origin: gamma, given beta, theta and a. */
                I[0] = -Rf_rgamma(a + firstPrior[0] - 1,
                                  1 / (p * beta + theta + firstPrior[1]));
                // k is at least 1 here, so the reset of V[k] below would not cover entry 0.
                V[0] = I[0];
            }
            // Undoes a rejected proposal; after an acceptance the two are already equal.
            V[k] = I[k];
        }

        // Must run whether or not a move was made: it restores P and Q to the current history,
        // brings them up to date with the new a, and gives the l that is recorded.
        fam->likelihood(par, I, rem, &p, &n, &n, &P, &Q, &l, tl.times,
                        tl.codes, tl.susceptible, tl.infective);
        int slot = frame_iteration_done(&f, i);
        // A negative slot marks an iteration that is not kept. The time sums grow only with kept
        // ones, so the means cover the same iterations as the chains.
        if (slot >= 0) {
            logLik[slot] = l;
            betas[slot] = beta;
            thetas[slot] = theta;
            shapes[slot] = a;
            frame_accumulate(&f, M, I);
        }
    }

    frame_end_rng(&f);
    // Has to precede the table, which would otherwise show sums.
    frame_average(&f, M);
    frame_table_sir(&f, M);
    static const char *const names[] = {
        "logLikelihood", "infRateSIR", "infScaleSIR", "infShapeSIR",
        "infectionTimes", "acceptanceRate"
    };
    // Matched to the names by position; the sixth name, the acceptance rate, is served by the
    // counts.
    const SEXP elements[] = {logLikChain, betaChain, thetaChain, shapeChain,
                             meanTimes};
    const int counts[] = {accepted, 0};
    return frame_result(&f, 6, names, elements, counts, 2);
}

// The .Call entry points differ only in the family they pass on.
extern "C" SEXP gammaMH_SIR(SEXP initialSusceptibles, SEXP removalTimes,
                            SEXP settings, SEXP priors, SEXP initialValues,
                            SEXP iterations, SEXP burnIn, SEXP thin,
                            SEXP sampleSize)
{
    return slice_mh_sir(&gammaFamily, initialSusceptibles, removalTimes,
                        settings, priors, initialValues, iterations, burnIn,
                        thin, sampleSize);
}

extern "C" SEXP weibullMH_SIR(SEXP initialSusceptibles, SEXP removalTimes,
                              SEXP settings, SEXP priors, SEXP initialValues,
                              SEXP iterations, SEXP burnIn, SEXP thin,
                              SEXP sampleSize)
{
    return slice_mh_sir(&weibullFamily, initialSusceptibles, removalTimes,
                        settings, priors, initialValues, iterations, burnIn,
                        thin, sampleSize);
}
