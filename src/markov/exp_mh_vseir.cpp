/*
 * expMH_vSEIR: MCMC for the Markov SEIR model with exponential latent
 * periods of known mean m ("fixedLatent"), observed through removal times.
 *
 * Each iteration draws beta and gamma from their gamma full conditionals
 * and moves the latency time and then the infection time of one individual
 * (1 .. n-1) by an independence Metropolis-Hastings step whose proposals
 * are redrawn until feasible. With "updateIniInfGibbs" non-zero individual
 * 0's times are drawn from their exponential conditionals every iteration;
 * otherwise they keep their starting values. The latent rate stays 1/m.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "exp_seir_loop.h"
#include "frame.h"
#include "seir_statistics.h"
#include "seir_moves.h"
#include "seir_proposal.h"

static const FrameKey expVseirKeys[] = {
    {LIST_SETTINGS, "verbose", KEY_INTEGER},
    {LIST_SETTINGS, "fixedLatent", KEY_SCALAR},
    {LIST_SETTINGS, "InfPeriod", KEY_TWO},
    {LIST_SETTINGS, "LatPeriod", KEY_SCALAR},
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

/* The k = 1 rows of the proposal read individual 2's times. */
static const SamplerLayout expVseirLayout = {
    "expMH_vSEIR", 3, PROGRESS_VERBOSE_ANY, 0,
    expVseirKeys, (int) (sizeof expVseirKeys / sizeof expVseirKeys[0])
};

extern "C" SEXP expMH_vSEIR(SEXP initialSusceptibles, SEXP removalTimes,
                            SEXP settings, SEXP priors, SEXP initialValues,
                            SEXP iterations, SEXP burnIn, SEXP thin,
                            SEXP sampleSize)
{
    SamplerFrame f;
    frame_open(&f, &expVseirLayout, initialSusceptibles, removalTimes,
               settings, priors, initialValues, iterations, burnIn, thin,
               sampleSize);
    SeirLimits lim;
    double periods[2];
    double m = frame_scalar(&f, LIST_SETTINGS, "fixedLatent");
    frame_pair(&f, LIST_SETTINGS, "InfPeriod", periods);
    lim.minInfectious = periods[0];
    lim.maxInfectious = periods[1];
    lim.minLatent = frame_scalar(&f, LIST_SETTINGS, "LatPeriod");
    lim.earliest = frame_scalar(&f, LIST_SETTINGS,
                                "minimumLikelyInfectionTime");
    int u = frame_integer(&f, LIST_SETTINGS, "updateIniInfGibbs");
    if (!(m > 0) || !R_FINITE(m))
        frame_fail(&f, "settings$fixedLatent must be a positive number, "
                   "not %g", m);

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
    seir_check_start(&f, &lim, inf, lat, &tl);

    ExpSeirPriors p;
    exp_seir_read_rates(&f, 0, m, &p, rates);

    SeirModel model = {SEIR_EXPONENTIAL, 1, NULL, expLkhoodMH_vSEIR};
    ExpSeirMoves moves = {0, u != 0, 0, 0.0, &lim, NULL};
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
