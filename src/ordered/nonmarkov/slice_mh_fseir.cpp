/*
 * gammaMH_fSEIR and weibullMH_fSEIR: MCMC for the SEIR model in which every
 * latent period has the known length m ("fixedLatent") and infectious
 * periods are gamma or Weibull (shape alpha, second parameter lambda),
 * observed through removal times.
 *
 * Each iteration draws beta and lambda from their gamma full conditionals,
 * updates alpha by slice sampling of its log density, and moves one
 * individual's latency time by the Metropolis-Hastings step of expMH_fSEIR
 * (same bounds, same feasibility redraws). The gamma sampler, with
 * "updateIniInfGibbs" non-zero, never proposes individual 0 but draws its
 * latency time from its truncated gamma conditional every iteration; the
 * Weibull sampler proposes every individual and has no direct draw.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "frame.h"
#include "period_inputs.h"
#include "seir_statistics.h"
#include "shape_slice.h"
#include "shape_domain.h"
#include "shape_sums.h"
#include "../markov/first_case.h"
#include "../markov/fixed_latent_proposal.h"
#include "../markov/seir_moves.h"

typedef struct {
    const SamplerLayout *layout;
    SeirModel model;
    LogDensityFn shapeDensity;
    LogDensityFn cachedShapeDensity;  /* the same from ShapeSums */
    int isGamma;  /* the gamma sampler's variants of the steps below */
} FseirPeriodFamily;

/* The Weibull sampler has no direct draw: no "updateIniInfGibbs", no
 * "theta". */
static const FseirPeriodFamily gammaFamily = {
    &gammaFseirLayout, {SEIR_GAMMA, 0, NULL, gammaLikelihood_fSEIR},
    gammaShapelkhoodARS, gamma_shape_density_sums, 1
};

static const FseirPeriodFamily weibullFamily = {
    &weibullFseirLayout, {SEIR_WEIBULL, 0, NULL, weibullLikelihood_fSEIR},
    weiShapelkhoodARS, weibull_shape_density_sums, 0
};

/* The limits the updates rely on beyond those of the proposal, checked
 * before the loop: a shape the slice sampler can start from, a proper
 * gamma for the direct draw, and positive infectious periods (the shape
 * density takes their logarithms). */
static void check_limits(const SamplerFrame *f, int direct, double alpha,
                         const double *theta, const double *lat)
{
    if (!(alpha >= SHAPE_LOW && alpha <= SHAPE_HIGH))
        frame_fail(f, "initialValues$infectiousShape must lie in [%g, %g], "
                   "got %g", SHAPE_LOW, SHAPE_HIGH, alpha);
    const double *rem = f->removalTimes;
    if (direct) {
        if (!(alpha - 1 + theta[0] > 0))
            frame_fail(f, "infectiousShape - 1 + theta[1] must be positive "
                       "for the draw of the first latency time, got %g - 1 "
                       "+ %g", alpha, theta[0]);
        /* The draw counts back from the first removal, which the R layer
         * puts at 0; one before 0 is refused. */
        if (!(rem[0] >= 0))
            frame_fail(f, "the direct draw of the first latency time needs "
                       "the first removal time at or after 0, not %g",
                       rem[0]);
    }
    for (int j = 0; j < f->n; j++)
        if (!(rem[j] - lat[j] > 0))
            frame_fail(f, "the starting infectious period of individual %d "
                       "must be positive: latency time %g, removal time %g",
                       j, lat[j], rem[j]);
}

/* Individual 0's latency time given everything else. The latent density
 * does not vary (every latent period lasts m); what does is the gamma
 * density of the infectious period d = rem[0] - lat[0], proportional to
 * d^(alpha - 1) exp(-lambda d), and the pressure beta sFirst (inf[1] -
 * lat[0]) that individual 0 alone puts on the sFirst susceptibles before
 * individual 1's infection, which needs lat[0] <= inf[1]. With theta the
 * (shape, rate) of a gamma prior on d, d is gamma with shape alpha - 1 +
 * theta0 and rate sFirst beta + lambda + theta1, truncated to d >= rem[0] -
 * inf[1]: drawn again until it lies there. With the first removal at 0
 * (as the R layer passes it) lat[0] is minus the variate; no variate is
 * drawn when inf[1] is not before the first removal. */
static double draw_first_latency(const SamplerFrame *f, double alpha,
                                 double lambda, double pressureRate,
                                 const double *theta, double bound)
{
    double shape = alpha - 1 + theta[0];
    /* The slice sampler can take the shape below 1 - theta0. */
    if (!(shape > 0))
        frame_fail(f, "the draw of the first latency time needs "
                   "infectiousShape - 1 + theta[1] > 0, got %g - 1 + %g",
                   alpha, theta[0]);
    double rate = pressureRate + lambda + theta[1];
    if (!(rate > 0))
        frame_fail(f, "the draw of the first latency time needs "
                   "susceptibles * infectionRate + infectiousScale + "
                   "theta[2] > 0, got %g + %g + %g", pressureRate, lambda,
                   theta[1]);
    double scale = 1 / rate;
    double origin = f->removalTimes[0];
    double x = origin;
    int attempts = 0;
    while (x > bound) {
        x = origin - Rf_rgamma(shape, scale);
        if (x > bound && seir_attempts_exhausted(&attempts))
            frame_fail(f, "no draw of the latency time of individual 0 at or "
                       "below the infection time of individual 1 (%g) in %d "
                       "attempts (gamma shape %g, rate %g)", bound,
                       SEIR_MAX_ATTEMPTS, shape, rate);
    }
    if (!(x < f->removalTimes[0]))
        frame_fail(f, "the draw of the first latency time (%g) leaves "
                   "individual 0 no infectious period before its removal at "
                   "%g", x, f->removalTimes[0]);
    return x;
}

static SEXP slice_mh_fseir(const FseirPeriodFamily *fam, SAMPLER_ARGS)
{
    SamplerFrame f;
    SAMPLER_OPEN(&f, fam->layout);
    FixedLatentLimits lim;
    fixed_latent_read_limits(&f, &lim);
    double m = lim.latent;
    /* Only the gamma sampler draws individual 0 directly. */
    int u = fam->isGamma ? frame_integer(&f, LIST_SETTINGS,
                                         "updateIniInfGibbs") : 0;
    int n = f.n, s = f.initialSusceptibles;
    int sFirst = first_gap_susceptibles(&f);

    FrameChains chains;  /* log-likelihood, beta, lambda, shape */
    frame_chains(&f, 4, &chains);
    double *par = frame_reals(&f, 4, NULL);
    SeirTimes times;
    seir_times_from_latency(&f, m, &times);
    double *inf = times.inf, *lat = times.lat;
    double *propInf = times.propInf, *propLat = times.propLat;
    double *sumInf = times.sumInf, *sumLat = times.sumLat;
    SEXP meanInf = times.meanInf, meanLat = times.meanLat;
    TimelineScratch tl;
    frame_timeline(&f, 3 * n, 1, &tl);

    PeriodInputs in;
    read_period_inputs(&f, fam->isGamma, &in);
    const double *theta = in.firstPrior;
    double beta = in.beta, lambda = in.rate, alpha = in.shape;
    check_limits(&f, u, alpha, theta, lat);
    fixed_latent_check_start(&f, &lim, inf, lat, !u, &tl);
    par[0] = beta;
    par[1] = 1 / m;
    par[2] = lambda;
    par[3] = alpha;

    /* The statistics of the current history feed the Gibbs draws and the
     * shape's density, and rescore it under the new parameters. */
    double *rem = f.removalTimes;
    const SeirModel *model = &fam->model;
    SeirScratch scratch = {tl.times, tl.codes, tl.susceptible, tl.exposed,
                           tl.infective};
    SeirStatistics current, proposed;
    double ll = seir_evaluate(model, par, inf, lat, rem, s, n, &scratch,
                              &current);
    ShapeDensityData *record =
        (ShapeDensityData *) R_alloc(1, sizeof(ShapeDensityData));
    ShapeSums *sums = (ShapeSums *) R_alloc(1, sizeof(ShapeSums));

    int accepted = 0;
    for (long long i = 1; i <= f.iterations; i++) {
        beta = Rf_rgamma(n - 1 + in.betaPrior[0],
                         1 / (current.pressure + in.betaPrior[1]));
        /* Gamma periods: shape n alpha (alpha before this iteration's
         * update), with the sum of the periods; Weibull: n, with the sum
         * of d^alpha. */
        double lambdaShape = fam->isGamma ? n * alpha + in.ratePrior[0]
                                          : n + in.ratePrior[0];
        lambda = Rf_rgamma(lambdaShape,
                           1 / (seir_period_statistic(model, &current) +
                                in.ratePrior[1]));

        void *data = record;
        LogDensityFn density = fam->shapeDensity;
        if (current.closedForm) {
            shape_sums_set(sums, n, lat, rem, in.shapePrior, lambda,
                           current.logInfectiousSum, current.infectiousSum);
            data = sums;
            density = fam->cachedShapeDensity;
        } else {
            shape_record_set(record, n, lat, rem, in.shapePrior, lambda);
        }
        shape_slice_update(&f, "infectiousShape", &alpha, data, density);
        /* The power sum the slice sampler left at the new shape. */
        if (data == sums && sums->lastShape == alpha) {
            current.power = alpha;
            current.powerSum = sums->lastPowerSum;
        }

        par[0] = beta;
        par[1] = 1 / m;
        par[2] = lambda;
        par[3] = alpha;

        double llCur = seir_score(model, par, inf, lat, rem, s, n, &scratch,
                                  &current);
        double U0 = unif_rand();
        int k = u ? (int) ceil(U0 * (n - 1)) : (int) floor(U0 * n);
        fixed_latent_propose(&f, &lim, k, inf, lat, propInf, propLat, &tl);
        double llNew = seir_evaluate(model, par, propInf, propLat, rem, s, n,
                                     &scratch, &proposed);
        if (llNew - llCur > log(unif_rand())) {
            inf[k] = propInf[k];
            lat[k] = propLat[k];
            current = proposed;
            accepted++;
        }
        propInf[k] = inf[k];
        propLat[k] = lat[k];

        if (u) {
            double firstInf = inf[0], firstLat = lat[0];
            lat[0] = draw_first_latency(&f, alpha, lambda,
                                        (double) sFirst * beta, theta,
                                        inf[1]);
            inf[0] = lat[0] - m;
            propLat[0] = lat[0];
            propInf[0] = inf[0];
            seir_first_moved(model, firstInf, firstLat, inf, lat, rem, s, n,
                             &scratch, &current);
        }

        ll = seir_score(model, par, inf, lat, rem, s, n, &scratch, &current);
        int slot = frame_iteration_done(&f, i);
        if (slot >= 0) {
            const double kept[] = {ll, beta, lambda, alpha};
            frame_record(&chains, slot, kept);
            frame_accumulate(&f, sumInf, inf);
            frame_accumulate(&f, sumLat, lat);
        }
    }

    frame_close_seir(&f, sumInf, sumLat);
    static const char *const names[] = {
        "logLikelihood", "infRateSEIR", "infScaleSEIR", "infShapeSEIR",
        "infectionTimes", "latencyTimes", "acceptanceRate"
    };
    const SEXP means[] = {meanInf, meanLat};
    return frame_chains_result(&f, &chains, names, means, 2, &accepted, 1);
}

extern "C" SEXP gammaMH_fSEIR(SAMPLER_ARGS)
{
    return slice_mh_fseir(&gammaFamily, SAMPLER_PASS);
}

extern "C" SEXP weibullMH_fSEIR(SAMPLER_ARGS)
{
    return slice_mh_fseir(&weibullFamily, SAMPLER_PASS);
}
