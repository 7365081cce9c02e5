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
#include "first_case.h"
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
    int n = f.n, N = f.initialSusceptibles;
    int sFirst = first_gap_susceptibles(&f);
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
    frame_timeline(&f, 3 * n, 1, &tl);
    seir_check_start(&f, &lim, inf, lat, &tl);

    double betaPrior[2], gammaPrior[2], theta[2];
    frame_pair(&f, LIST_PRIORS, "infectionRate", betaPrior);
    frame_pair(&f, LIST_PRIORS, "removalRate", gammaPrior);
    frame_pair(&f, LIST_PRIORS, "theta", theta);
    double beta = frame_scalar(&f, LIST_INITIAL_VALUES, "infectionRate");
    double gamma = frame_scalar(&f, LIST_INITIAL_VALUES, "removalRate");
    rates[0] = beta;
    rates[1] = 1 / m;
    rates[2] = gamma;

    /* The statistics of the current history feed the rate draws and
     * rescore it under the new rates. */
    double *rem = f.removalTimes;
    SeirModel model = {SEIR_EXPONENTIAL, 1, NULL, expLkhoodMH_vSEIR};
    SeirScratch scratch = {tl.times, tl.codes, tl.susceptible, tl.exposed,
                           tl.infective};
    SeirStatistics current, proposed;
    double ll = seir_evaluate(&model, rates, inf, lat, rem, N, n, &scratch,
                              &current);

    int accepted = 0;
    for (long long i = 1; i <= f.iterations; i++) {
        beta = Rf_rgamma(n - 1 + betaPrior[0],
                         1 / (current.pressure + betaPrior[1]));
        gamma = Rf_rgamma(n + gammaPrior[0],
                          1 / (current.infectiousSum + gammaPrior[1]));
        rates[0] = beta;
        rates[1] = 1 / m;
        rates[2] = gamma;

        double llCur = seir_score(&model, rates, inf, lat, rem, N, n,
                                  &scratch, &current);
        int k = (int) ceil(unif_rand() * (n - 1));
        seir_propose(&f, &lim, k, inf, lat, propInf, propLat, &tl);
        double llNew = seir_evaluate(&model, rates, propInf, propLat, rem, N,
                                     n, &scratch, &proposed);
        double hastings = seir_proposal_correction(&lim, inf, lat, rem, n, k,
                                                   propLat[k]);
        if (llNew - llCur + hastings > log(unif_rand())) {
            inf[k] = propInf[k];
            lat[k] = propLat[k];
            current = proposed;
            accepted++;
        }
        propInf[k] = inf[k];
        propLat[k] = lat[k];

        if (u) {
            double firstInf = inf[0], firstLat = lat[0];
            /* As in expMH_SEIR with delta = 1/m: the gap from lat[0] to
             * inf[1], during which individual 0 alone is infectious, is
             * exponential with rate sFirst beta + gamma (removal and
             * pressure on the sFirst susceptibles), the latent period
             * before it exponential with rate 1/m; theta[0] and theta[1],
             * the rates of exponential priors on individual 0's infectious
             * and latent periods, add to these rates. */
            double e1 = Rf_rexp(1 / ((double) sFirst * beta + gamma +
                                     theta[0]));
            lat[0] = inf[1] - e1;
            double e2 = Rf_rexp(1 / (1 / m + theta[1]));
            inf[0] = lat[0] - e2;
            propLat[0] = lat[0];
            propInf[0] = inf[0];
            seir_first_moved(&model, firstInf, firstLat, inf, lat, rem, N,
                             n, &scratch, &current);
        }

        ll = seir_score(&model, rates, inf, lat, rem, N, n, &scratch,
                        &current);
        int slot = frame_iteration_done(&f, i);
        if (slot >= 0) {
            logLik[slot] = ll;
            betas[slot] = beta;
            gammas[slot] = gamma;
            frame_accumulate(&f, sumInf, inf);
            frame_accumulate(&f, sumLat, lat);
        }
    }

    frame_end_rng(&f);
    frame_average(&f, sumInf);
    frame_average(&f, sumLat);
    frame_table_seir(&f, sumInf, sumLat);
    static const char *const names[] = {
        "logLikelihood", "infRateSEIR", "remRateSEIR", "infectionTimes",
        "latencyTimes", "acceptanceRate"
    };
    const SEXP elements[] = {logLikChain, betaChain, gammaChain, meanInf,
                             meanLat};
    return frame_result(&f, 6, names, elements, &accepted, 1);
}
