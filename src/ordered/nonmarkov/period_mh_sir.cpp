/*
 * gammaMH_SIR, weibullMH_SIR, gammaMH_SIRars and weibullMH_SIRars: MCMC for
 * the SIR model with gamma or Weibull infectious periods (shape a, second
 * parameter theta), observed through removal times.
 *
 * Each iteration draws beta and theta from their gamma full conditionals,
 * updates a, and moves one infection time by a Metropolis-Hastings step.
 * The four samplers run one loop and differ in a few fixed points, gathered
 * in SirPeriodFamily:
 * - the shape update: slice sampling on [0.01, 100] (gammaMH_SIR,
 *   weibullMH_SIR) or adaptive rejection sampling on [2^-52, 10] (the
 *   "ars" twins), whose uniforms come from the package's own generator
 *   rather than R's; those twins fetch R's random state only just before
 *   the loop;
 * - the gamma samplers never propose individual 0 but redraw its infection
 *   time directly from its gamma conditional, counted back from the time
 *   origin (gammaMH_SIR) or from the second infection (gammaMH_SIRars); the
 *   Weibull samplers propose every individual and have no direct draw;
 * - a case removed at time 0 is proposed between the earliest likely time
 *   and the next infection, except in gammaMH_SIRars, which bounds every
 *   case by its neighbours alone.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "frame.h"
#include "period_inputs.h"
#include "shape_domain.h"
#include "shape_slice.h"
#include "shape_sums.h"
#include "sir_statistics.h"

/* The state of a shape update that lives for the whole call: the ARMS
 * bounds and its sample slot, which keeps the last completed draw. */
typedef struct {
    double lower, upper;
    double slot;
    const SamplerFrame *frame;  /* for the slice update's error */
} ShapeState;

typedef struct {
    /* Replaces *a by a draw from `density` given the record. */
    void (*update)(double *a, void *record, LogDensityFn density,
                   ShapeState *state);
    /* The limits on the starting shape a and, in the gamma samplers with
     * infection times updated, on the first-infection prior's shape a_0. */
    void (*checkStart)(const SamplerFrame *f, double a);
    void (*checkFirst)(const SamplerFrame *f, double a, double firstShape);
} ShapeSampler;

typedef struct {
    const SamplerLayout *layout;
    SirModel model;
    LogDensityFn shapeDensity;
    /* The same density from ShapeSums, for the slice samplers; NULL for
     * ARMS, whose envelope magnifies the last bits of its density values
     * into visibly different draws. For the same reason the ARMS twins'
     * model takes no local moves, so they see the period sums exactly as
     * a full pass forms them. */
    LogDensityFn cachedShapeDensity;
    const ShapeSampler *shape;
    int isGamma;          /* gamma theta draw, k in 1 .. n-1, I_0 redrawn */
    int zeroRemovalRule;  /* a case removed at 0: bounds m and I_{k+1} */
    int firstFromSecond;  /* gamma: I_0 = I_1 - X rather than -X */
} SirPeriodFamily;

/* ARMS draws the shape within [2^-52, 10] from 10 equally spaced points. */
static const double ARMS_LOW = 2.220446049250313e-16, ARMS_HIGH = 10.0;
static const int ARMS_POINTS = 10;

static void slice_update(double *a, void *record,
                         LogDensityFn density, ShapeState *state)
{
    shape_slice_update(state->frame, "infectiousShape", a, record,
                       density);
}

/* The result code is not examined: a failed draw writes nothing, and the
 * shape becomes the slot's earlier content (1.0 before any draw). The
 * previous value is not read with the Metropolis step off. */
static void arms_update(double *a, void *record,
                        LogDensityFn density, ShapeState *state)
{
    (void) arms_simple(ARMS_POINTS, &state->lower, &state->upper, density,
                       record, 0, a, &state->slot);
    *a = state->slot;
}

static void slice_start(const SamplerFrame *f, double a)
{
    if (!(a >= SHAPE_LOW && a <= SHAPE_HIGH))
        frame_fail(f, "initialValues$infectiousShape must lie in [%g, %g], "
                   "got %g", SHAPE_LOW, SHAPE_HIGH, a);
}

static void slice_first(const SamplerFrame *f, double a, double firstShape)
{
    if (!(a + firstShape > 1))
        frame_fail(f, "infectiousShape + theta[1] must exceed 1 for the "
                   "draw of the first infection time, got %g + %g", a,
                   firstShape);
}

/* Any positive start: the first ARMS draw replaces it, but it still enters
 * the first theta draw (gamma) or period statistic (Weibull). */
static void arms_start(const SamplerFrame *f, double a)
{
    if (!(a > 0 && R_FINITE(a)))
        frame_fail(f, "initialValues$infectiousShape must be positive and "
                   "finite, got %g", a);
}

/* The first infection's gamma shape a + a_0 - 1 takes the shape just
 * drawn, which can be as small as 2^-52: it is positive for every such
 * shape exactly when a_0 >= 1 (for any double a_0 below 1, 2^-52 + a_0
 * does not exceed 1). */
static void arms_first(const SamplerFrame *f, double a, double firstShape)
{
    (void) a;
    if (!(firstShape >= 1))
        frame_fail(f, "theta[1] must be at least 1, so that infectiousShape "
                   "+ theta[1] exceeds 1 for every shape in [2^-52, 10] "
                   "that ARMS can draw; got %g", firstShape);
}

static const ShapeSampler sliceShape = {slice_update, slice_start,
                                        slice_first};
static const ShapeSampler armsShape = {arms_update, arms_start, arms_first};

static const SirPeriodFamily gammaFamily = {
    &gammaSirLayout, {PERIODS_GAMMA, gammaLikelihood_SIR, 1},
    gammaShapelkhoodARS, gamma_shape_density_sums, &sliceShape,
    1, 1, 0
};

static const SirPeriodFamily weibullFamily = {
    &weibullSirLayout, {PERIODS_WEIBULL, weibullLikelihood_SIR, 1},
    weiShapelkhoodARS, weibull_shape_density_sums, &sliceShape,
    0, 1, 0
};

static const SirPeriodFamily gammaArsFamily = {
    &gammaSirArsLayout, {PERIODS_GAMMA, gammaLikelihood_SIR, 0},
    gammaShapelkhoodARS, NULL, &armsShape,
    1, 0, 1
};

static const SirPeriodFamily weibullArsFamily = {
    &weibullSirArsLayout, {PERIODS_WEIBULL, weibullLikelihood_SIR, 0},
    weiShapelkhoodARS, NULL, &armsShape, 0, 1, 0
};

/* The limits the updates rely on, checked before the loop. */
static void check_limits(const SamplerFrame *f, const SirPeriodFamily *fam,
                         int missing, double a, const double *firstPrior)
{
    fam->shape->checkStart(f, a);
    if (!missing) return;
    int n = f->n;
    const double *rem = f->removalTimes;
    if (n < 2)
        frame_fail(f, "needs at least 2 removal times to update infection "
                   "times, got %d", n);
    /* A proposal for an individual removed at time 0 is bounded by the next
     * individual's infection time. */
    if (fam->zeroRemovalRule && rem[n - 1] == 0.0)
        frame_fail(f, "the last removal time must not be 0, got %g",
                   rem[n - 1]);
    if (fam->isGamma) {
        fam->shape->checkFirst(f, a, firstPrior[0]);
    } else if (rem[0] != 0.0) {
        /* Individual 0's proposals run from the earliest likely time to
         * I_1, which needs it removed at the time origin. */
        frame_fail(f, "the first removal time must be 0, got %g", rem[0]);
    }
}

static SEXP period_mh_sir(const SirPeriodFamily *fam, SAMPLER_ARGS)
{
    SamplerFrame f;
    SAMPLER_OPEN(&f, fam->layout);
    int missing = frame_integer(&f, LIST_SETTINGS, "missingInfectionTimes");
    double earliest = frame_scalar(&f, LIST_SETTINGS,
                                   "minimumLikelyInfectionTime");
    int n = f.n, p = f.initialSusceptibles;
    double *rem = f.removalTimes;

    PeriodInputs in;
    read_period_inputs(&f, fam->isGamma, &in);
    double beta = in.beta, theta = in.rate, a = in.shape;
    check_limits(&f, fam, missing, a, in.firstPrior);

    FrameChains chains;  /* log-likelihood, beta, theta, shape */
    frame_chains(&f, 4, &chains);
    double *par = frame_reals(&f, 3, NULL);
    SirTimes times;
    frame_sir_times(&f, &times);
    double *I = times.inf, *V = times.proposed, *D = times.bounds;
    double *M = times.sum;
    const TimelineScratch &tl = times.tl;
    par[0] = beta;
    par[1] = theta;
    par[2] = a;

    /* The statistics of the current history feed the Gibbs draws and the
     * shape's density, and rescore the history under new parameters. */
    const SirModel *model = &fam->model;
    SirScratch scratch = {tl.times, tl.codes, tl.susceptible, tl.infective};
    SirStatistics current, proposed;
    double l = sir_evaluate(model, par, I, rem, p, n, &scratch, &current);
    ShapeDensityData *record =
        (ShapeDensityData *) R_alloc(1, sizeof(ShapeDensityData));
    ShapeSums *sums = (ShapeSums *) R_alloc(1, sizeof(ShapeSums));
    ShapeState shapeState = {ARMS_LOW, ARMS_HIGH, 1.0, &f};

    int accepted = 0;
    frame_start_rng(&f);
    for (long long i = 1; i <= f.iterations; i++) {
        beta = Rf_rgamma(in.betaPrior[0] + n - 1,
                         1 / (in.betaPrior[1] + current.pressure));
        /* Gamma periods: shape n a from the periods' densities; Weibull:
         * n, with the statistic the sum of d^a. */
        double thetaShape = fam->isGamma ? in.ratePrior[0] + n * a
                                         : in.ratePrior[0] + n;
        theta = Rf_rgamma(thetaShape,
                          1 / (in.ratePrior[1] +
                               sir_period_statistic(model, &current)));

        if (current.closedForm && fam->cachedShapeDensity) {
            shape_sums_set(sums, n, I, rem, in.shapePrior, theta,
                           current.logPeriodSum, current.periodSum);
            fam->shape->update(&a, sums, fam->cachedShapeDensity,
                               &shapeState);
            /* The power sum the slice sampler left at the new shape. */
            if (sums->lastShape == a) {
                current.power = a;
                current.powerSum = sums->lastPowerSum;
            }
        } else {
            shape_record_set(record, n, I, rem, in.shapePrior, theta);
            fam->shape->update(&a, record, fam->shapeDensity, &shapeState);
        }

        par[0] = beta;
        par[1] = theta;
        par[2] = a;

        if (missing) {
            double lCur = sir_score(model, par, I, rem, p, n, &scratch,
                                    &current);
            int k = fam->isGamma ? (int) ceil(unif_rand() * (n - 1))
                                 : (int) floor(unif_rand() * n);
            double lower, upper;
            if (fam->zeroRemovalRule && rem[k] == 0.0) {
                lower = earliest;
                upper = I[k + 1];
            } else if (k == n - 1) {
                lower = I[k - 1];
                upper = D[k];
            } else {
                lower = I[k - 1];
                upper = D[k] < I[k + 1] ? D[k] : I[k + 1];
            }
            V[k] = Rf_runif(lower, upper);
            double lProp = sir_evaluate_move(model, par, V, rem, p, n,
                                             &scratch, &current, k, I[k],
                                             &proposed);
            double u = fam->isGamma ? unif_rand() : Rf_runif(0, 1);
            /* A NaN difference compares false and rejects. */
            if (log(u) < lProp - lCur) {
                I[k] = V[k];
                current = proposed;
                accepted++;
            }
            if (fam->isGamma) {
                /* The time from individual 0's infection to the time origin
                 * (or to the second infection) is gamma, given beta, theta
                 * and a. */
                double X = Rf_rgamma(
                    a + in.firstPrior[0] - 1,
                    1 / (p * beta + theta + in.firstPrior[1]));
                double firstBefore = I[0];
                I[0] = fam->firstFromSecond ? I[1] - X : -X;
                V[0] = I[0];
                sir_first_moved(model, firstBefore, I, rem, p, n, &scratch,
                                &current);
                /* A prior that puts the first infection further back than
                 * a double can integrate over would leave beta and theta
                 * drawn as 0 from then on. */
                if (!R_FINITE(current.pressure) ||
                    !R_FINITE(sir_period_statistic(model, &current)))
                    frame_fail(&f, "iteration %lld drew the first infection "
                               "time %g, so far back that the infection "
                               "pressure and the periods overflow a double; "
                               "priors$theta (%g, %g) puts it there",
                               i, I[0], in.firstPrior[0], in.firstPrior[1]);
            }
            V[k] = I[k];
        }

        l = sir_score(model, par, I, rem, p, n, &scratch, &current);
        int slot = frame_iteration_done(&f, i);
        if (slot >= 0) {
            const double kept[] = {l, beta, theta, a};
            frame_record(&chains, slot, kept);
            frame_accumulate(&f, M, I);
        }
    }

    frame_close_sir(&f, M);
    static const char *const names[] = {
        "logLikelihood", "infRateSIR", "infScaleSIR", "infShapeSIR",
        "infectionTimes", "acceptanceRate"
    };
    const int counts[] = {accepted, 0};
    return frame_chains_result(&f, &chains, names, &times.meanTimes, 1,
                               counts, 2);
}

extern "C" SEXP gammaMH_SIR(SAMPLER_ARGS)
{
    return period_mh_sir(&gammaFamily, SAMPLER_PASS);
}

extern "C" SEXP weibullMH_SIR(SAMPLER_ARGS)
{
    return period_mh_sir(&weibullFamily, SAMPLER_PASS);
}

extern "C" SEXP gammaMH_SIRars(SAMPLER_ARGS)
{
    return period_mh_sir(&gammaArsFamily, SAMPLER_PASS);
}

extern "C" SEXP weibullMH_SIRars(SAMPLER_ARGS)
{
    return period_mh_sir(&weibullArsFamily, SAMPLER_PASS);
}
