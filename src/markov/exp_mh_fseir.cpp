/*
 * expMH_fSEIR: MCMC for the Markov SEIR model in which every latent period
 * has the same known length m ("fixedLatent"), observed through removal
 * times.
 *
 * Each iteration draws beta and gamma from their gamma full conditionals
 * and moves one individual's latency time (its infection time following m
 * before it) by an independence Metropolis-Hastings step whose proposals
 * are redrawn until feasible. With "updateIniInfGibbs" non-zero individual
 * 0 is never proposed; its times are drawn from their exponential
 * conditional every iteration instead.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "exp_seir_loop.h"
#include "fixed_latent_proposal.h"
#include "frame.h"
#include "seir_statistics.h"
#include "seir_moves.h"

static const FrameKey expFseirKeys[] = {
    {LIST_SETTINGS, "verbose", KEY_INTEGER},
    {LIST_SETTINGS, "fixedLatent", KEY_SCALAR},
    {LIST_SETTINGS, "minInfPeriod", KEY_SCALAR},
    {LIST_SETTINGS, "updateIniInfGibbs", KEY_INTEGER},
    {LIST_SETTINGS, "minimumLikelyInfectionTime", KEY_SCALAR},
    {LIST_SETTINGS, "infectedBeforeDay", KEY_INDIVIDUAL},
    {LIST_PRIORS, "infectionRate", KEY_PAIR},
    {LIST_PRIORS, "removalRate", KEY_PAIR},
    {LIST_PRIORS, "theta", KEY_TWO},
    {LIST_INITIAL_VALUES, "latencyTimes", KEY_INDIVIDUAL},
    {LIST_INITIAL_VALUES, "infectionRate", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "removalRate", KEY_SCALAR},
};

/* The k = 1 row of the proposal reads individual 2's latency time. */
static const SamplerLayout expFseirLayout = {
    "expMH_fSEIR", 3, PROGRESS_VERBOSE_ANY, 0,
    expFseirKeys, (int) (sizeof expFseirKeys / sizeof expFseirKeys[0])
};

extern "C" SEXP expMH_fSEIR(SEXP initialSusceptibles, SEXP removalTimes,
                            SEXP settings, SEXP priors, SEXP initialValues,
                            SEXP iterations, SEXP burnIn, SEXP thin,
                            SEXP sampleSize)
{
    SamplerFrame f;
    frame_open(&f, &expFseirLayout, initialSusceptibles, removalTimes,
               settings, priors, initialValues, iterations, burnIn, thin,
               sampleSize);
    FixedLatentLimits lim;
    double m = frame_scalar(&f, LIST_SETTINGS, "fixedLatent");
    lim.latent = m;
    lim.minInfectious = frame_scalar(&f, LIST_SETTINGS, "minInfPeriod");
    lim.earliest = frame_scalar(&f, LIST_SETTINGS,
                                "minimumLikelyInfectionTime");
    int u = frame_integer(&f, LIST_SETTINGS, "updateIniInfGibbs");
    if (!(m > 0) || !R_FINITE(m))
        frame_fail(&f, "settings$fixedLatent must be a positive number, "
                   "not %g", m);
    /* Without the direct draw individual 0 is proposed through the row of a
     * removal at 0.0, which needs no left neighbour. */
    if (!u && f.removalTimes[0] != 0.0)
        frame_fail(&f, "\"updateIniInfGibbs\" = 0 needs the removal time of "
                   "individual 0 to be 0.0, not %g", f.removalTimes[0]);

    SEXP logLikChain, betaChain, gammaChain;
    double *logLik = frame_chain(&f, &logLikChain);
    double *betas = frame_chain(&f, &betaChain);
    double *gammas = frame_chain(&f, &gammaChain);
    double *rates = frame_reals(&f, 3, NULL);
    SeirTimes times;
    seir_times_from_latency(&f, m, &times);
    double *inf = times.inf, *lat = times.lat;
    double *propInf = times.propInf, *propLat = times.propLat;
    double *sumInf = times.sumInf, *sumLat = times.sumLat;
    SEXP meanInf = times.meanInf, meanLat = times.meanLat;
    TimelineScratch tl;
    frame_timeline(&f, 3 * f.n, 1, &tl);
    fixed_latent_check_start(&f, &lim, inf, lat, !u, &tl);

    ExpSeirPriors p;
    exp_seir_read_rates(&f, 0, m, &p, rates);

    SeirModel model = {SEIR_EXPONENTIAL, 0, NULL, expLkhoodMH_fSEIR};
    ExpSeirMoves moves = {0, u != 0, !u, m, NULL, &lim};
    ExpSeirChains out = {logLik, betas, NULL, gammas, sumInf, sumLat};
    int accepted = exp_seir_run(&f, &moves, &model, &p, rates, inf, lat,
                                propInf, propLat, &tl, &out);

    exp_seir_close(&f, &out);
    static const char *const names[] = {
        "logLikelihood", "infRateSEIR", "remRateSEIR", "infectionTimes",
        "latencyTimes", "acceptanceRate"
    };
    const SEXP elements[] = {logLikChain, betaChain, gammaChain, meanInf,
                             meanLat};
    return frame_result(&f, 6, names, elements, &accepted, 1);
}
