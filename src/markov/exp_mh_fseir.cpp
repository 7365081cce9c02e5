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
#include "first_case.h"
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
    int n = f.n, s = f.initialSusceptibles;
    int sFirst = first_gap_susceptibles(&f);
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
    frame_timeline(&f, 3 * n, 1, &tl);
    fixed_latent_check_start(&f, &lim, inf, lat, !u, &tl);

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
    SeirModel model = {SEIR_EXPONENTIAL, 0, NULL, expLkhoodMH_fSEIR};
    SeirScratch scratch = {tl.times, tl.codes, tl.susceptible, tl.exposed,
                           tl.infective};
    SeirStatistics current, proposed;
    double ll = seir_evaluate(&model, rates, inf, lat, rem, s, n, &scratch,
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

        double llCur = seir_score(&model, rates, inf, lat, rem, s, n,
                                  &scratch, &current);
        double U0 = unif_rand();
        int k = u ? (int) ceil(U0 * (n - 1)) : (int) floor(U0 * n);
        fixed_latent_propose(&f, &lim, k, inf, lat, propInf, propLat, &tl);
        double llNew = seir_evaluate(&model, rates, propInf, propLat, rem, s,
                                     n, &scratch, &proposed);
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
            /* Every latent period lasts m, so the latent density does not
             * vary; what does is the infectious density
             * gamma exp(-gamma (rem[0] - lat[0])) and the pressure
             * beta sFirst (inf[1] - lat[0]) that individual 0 alone puts
             * on the sFirst susceptibles before individual 1's infection,
             * which needs lat[0] < inf[1]. So inf[1] - lat[0] is
             * exponential with rate sFirst beta + gamma, plus theta[0], the
             * rate of an exponential prior on individual 0's infectious
             * period. */
            double e = Rf_rexp(1 / ((double) sFirst * beta + gamma +
                                    theta[0]));
            lat[0] = inf[1] - e;
            inf[0] = lat[0] - m;
            propLat[0] = lat[0];
            propInf[0] = inf[0];
            seir_first_moved(&model, firstInf, firstLat, inf, lat, rem, s,
                             n, &scratch, &current);
        }

        ll = seir_score(&model, rates, inf, lat, rem, s, n, &scratch,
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
