/*
 * expMH_SEIR: MCMC for the Markov SEIR model observed through removal
 * times, with the latency rate estimated.
 *
 * Each iteration draws beta, delta and gamma from their gamma full
 * conditionals, moves the infection time and latency end of one individual
 * (1 .. n-1) together by an independence Metropolis-Hastings step whose
 * proposals are redrawn until feasible, and redraws individual 0's two
 * times from their exponential conditionals. The mean times appear only in
 * the final table.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "first_case.h"
#include "frame.h"
#include "seir_moves.h"
#include "seir_proposal.h"
#include "seir_statistics.h"

static const FrameKey expSeirKeys[] = {
    {LIST_SETTINGS, "verbose", KEY_INTEGER},
    {LIST_SETTINGS, "InfPeriod", KEY_TWO},
    {LIST_SETTINGS, "LatPeriod", KEY_SCALAR},
    {LIST_SETTINGS, "minimumLikelyInfectionTime", KEY_SCALAR},
    {LIST_SETTINGS, "infectedBeforeDay", KEY_INDIVIDUAL},
    {LIST_PRIORS, "infectionRate", KEY_PAIR},
    {LIST_PRIORS, "latencyRate", KEY_PAIR},
    {LIST_PRIORS, "removalRate", KEY_PAIR},
    {LIST_PRIORS, "theta", KEY_TWO},
    {LIST_INITIAL_VALUES, "infectionTimes", KEY_INDIVIDUAL},
    {LIST_INITIAL_VALUES, "latencyTimes", KEY_INDIVIDUAL},
    {LIST_INITIAL_VALUES, "infectionRate", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "latencyRate", KEY_SCALAR},
    {LIST_INITIAL_VALUES, "removalRate", KEY_SCALAR},
};

/* The Y = 1 rows of the proposal read individual 2's times. */
static const SamplerLayout expSeirLayout = {
    "expMH_SEIR", 3, PROGRESS_VERBOSE_ANY, 0,
    expSeirKeys, (int) (sizeof expSeirKeys / sizeof expSeirKeys[0])
};

extern "C" SEXP expMH_SEIR(SEXP initialSusceptibles, SEXP removalTimes,
                           SEXP settings, SEXP priors, SEXP initialValues,
                           SEXP iterations, SEXP burnIn, SEXP thin,
                           SEXP sampleSize)
{
    SamplerFrame f;
    frame_open(&f, &expSeirLayout, initialSusceptibles, removalTimes,
               settings, priors, initialValues, iterations, burnIn, thin,
               sampleSize);
    SeirLimits lim;
    double periods[2];
    frame_pair(&f, LIST_SETTINGS, "InfPeriod", periods);
    lim.minInfectious = periods[0];
    lim.maxInfectious = periods[1];
    lim.minLatent = frame_scalar(&f, LIST_SETTINGS, "LatPeriod");
    lim.earliest = frame_scalar(&f, LIST_SETTINGS,
                                "minimumLikelyInfectionTime");
    int n = f.n, s = f.initialSusceptibles;
    int sFirst = first_gap_susceptibles(&f);

    SEXP logLikChain, betaChain, deltaChain, gammaChain;
    double *logLik = frame_chain(&f, &logLikChain);
    double *betas = frame_chain(&f, &betaChain);
    double *deltas = frame_chain(&f, &deltaChain);
    double *gammas = frame_chain(&f, &gammaChain);
    double *rates = frame_reals(&f, 3, NULL);
    double *J = frame_copy(&f, LIST_INITIAL_VALUES, "infectionTimes", 0.0);
    double *propJ = frame_copy(&f, LIST_INITIAL_VALUES, "infectionTimes",
                               0.0);
    double *M = frame_copy(&f, LIST_INITIAL_VALUES, "latencyTimes", 0.0);
    double *propM = frame_copy(&f, LIST_INITIAL_VALUES, "latencyTimes", 0.0);
    double *sumJ = frame_reals(&f, n, NULL);
    double *sumM = frame_reals(&f, n, NULL);
    TimelineScratch tl;
    frame_timeline(&f, 3 * n, 1, &tl);
    seir_check_start(&f, &lim, J, M, &tl);

    double betaPrior[2], deltaPrior[2], gammaPrior[2], theta[2];
    frame_pair(&f, LIST_PRIORS, "infectionRate", betaPrior);
    frame_pair(&f, LIST_PRIORS, "latencyRate", deltaPrior);
    frame_pair(&f, LIST_PRIORS, "removalRate", gammaPrior);
    frame_pair(&f, LIST_PRIORS, "theta", theta);
    double beta = frame_scalar(&f, LIST_INITIAL_VALUES, "infectionRate");
    double delta = frame_scalar(&f, LIST_INITIAL_VALUES, "latencyRate");
    double gamma = frame_scalar(&f, LIST_INITIAL_VALUES, "removalRate");
    rates[0] = beta;
    rates[1] = delta;
    rates[2] = gamma;

    /* The statistics of the current history feed the rate draws and
     * rescore it under the new rates. */
    double *rem = f.removalTimes;
    SeirModel model = {SEIR_EXPONENTIAL, 1, expLkhoodMH_SEIR, NULL};
    SeirScratch scratch = {tl.times, tl.codes, tl.susceptible, tl.exposed,
                           tl.infective};
    SeirStatistics current, proposed;
    double l = seir_evaluate(&model, rates, J, M, rem, s, n, &scratch,
                             &current);

    int accepted = 0;
    for (long long i = 1; i <= f.iterations; i++) {
        beta = Rf_rgamma((n - 1) + betaPrior[0],
                         1 / (current.pressure + betaPrior[1]));
        delta = Rf_rgamma(n + deltaPrior[0],
                          1 / (current.latentSum + deltaPrior[1]));
        gamma = Rf_rgamma(n + gammaPrior[0],
                          1 / (current.infectiousSum + gammaPrior[1]));
        rates[0] = beta;
        rates[1] = delta;
        rates[2] = gamma;

        double lOld = seir_score(&model, rates, J, M, rem, s, n, &scratch,
                                 &current);
        int Y = (int) ceil(unif_rand() * (n - 1));
        seir_propose(&f, &lim, Y, J, M, propJ, propM, &tl);
        double lNew = seir_evaluate(&model, rates, propJ, propM, rem, s, n,
                                    &scratch, &proposed);
        double hastings = seir_proposal_correction(&lim, J, M, rem, n, Y,
                                                   propM[Y]);
        if (log(unif_rand()) < lNew - lOld + hastings) {
            J[Y] = propJ[Y];
            M[Y] = propM[Y];
            current = proposed;
            accepted++;
        }
        propM[Y] = M[Y];
        propJ[Y] = J[Y];

        double firstInf = J[0], firstLat = M[0];
        /* Individual 0's times given everything else. Up to individual
         * 1's infection J[1] no one else is infected, so M[0] and J[0]
         * enter the likelihood only through the latent density
         * delta exp(-delta (M[0] - J[0])), the infectious density
         * gamma exp(-gamma (R[0] - M[0])) and the pressure
         * beta sFirst (J[1] - M[0]) that individual 0 alone puts on the
         * sFirst susceptibles left after its infection; J[1] needs an
         * infective, so M[0] < J[1]. In the gaps g1 = J[1] - M[0] and
         * g2 = M[0] - J[0] that is exp(-(sFirst beta + gamma) g1)
         * exp(-delta g2): two independent exponentials, drawn one after
         * the other. theta[0] and theta[1] are the rates of exponential
         * priors on individual 0's infectious period R[0] - M[0] (which is
         * g1 plus a part fixed here) and latent period g2, 0 for flat
         * ones; they add to the rates of g1 and g2. */
        M[0] = J[1] - Rf_rexp(1 / ((double) sFirst * beta + gamma +
                                   theta[0]));
        propM[0] = M[0];
        J[0] = M[0] - Rf_rexp(1 / (delta + theta[1]));
        propJ[0] = J[0];

        seir_first_moved(&model, firstInf, firstLat, J, M, rem, s, n,
                         &scratch, &current);
        l = seir_score(&model, rates, J, M, rem, s, n, &scratch, &current);
        int slot = frame_iteration_done(&f, i);
        if (slot >= 0) {
            logLik[slot] = l;
            betas[slot] = beta;
            deltas[slot] = delta;
            gammas[slot] = gamma;
            frame_accumulate(&f, sumJ, J);
            frame_accumulate(&f, sumM, M);
        }
    }

    frame_end_rng(&f);
    frame_average(&f, sumJ);
    frame_average(&f, sumM);
    frame_table_seir(&f, sumJ, sumM);
    static const char *const names[] = {
        "logLikelihood", "infRateSEIR", "latRateSEIR", "remRateSEIR",
        "acceptanceRate"
    };
    const SEXP elements[] = {logLikChain, betaChain, deltaChain, gammaChain};
    return frame_result(&f, 5, names, elements, &accepted, 1);
}
