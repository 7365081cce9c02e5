/*
 * expMH_SIR: MCMC for the Markov SIR model observed through removal times.
 *
 * Each iteration draws beta and gamma from their gamma full conditionals,
 * moves one infection time (individuals 1 .. n-1) by an independence
 * Metropolis-Hastings step and redraws the first infection time from its
 * exponential conditional. Returns the chains of the log-likelihood, beta
 * and gamma, the mean infection times and the number of accepted moves.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "frame.h"
#include "sir_statistics.h"

extern "C" SEXP expMH_SIR(SAMPLER_ARGS)
{
    SamplerFrame f;
    SAMPLER_OPEN(&f, &expSirLayout);
    int missing = frame_integer(&f, LIST_SETTINGS, "missingInfectionTimes");
    int n = f.n, m = f.initialSusceptibles;
    /* Individual 0's time is redrawn from individual 1's. */
    if (missing && n < 2)
        frame_fail(&f, "needs at least 2 removal times to update infection "
                   "times, got %d", n);

    double *rates = frame_reals(&f, 2, NULL);
    FrameChains chains;  /* log-likelihood, beta, gamma */
    frame_chains(&f, 3, &chains);
    SirTimes times;
    frame_sir_times(&f, &times);
    double *A = times.inf, *B = times.proposed, *U = times.bounds;
    double *M = times.sum;
    const TimelineScratch &tl = times.tl;

    double betaPrior[2], gammaPrior[2];
    frame_pair(&f, LIST_PRIORS, "infectionRate", betaPrior);
    frame_pair(&f, LIST_PRIORS, "removalRate", gammaPrior);
    double theta = frame_scalar(&f, LIST_PRIORS, "theta");
    /* theta is added to the rate of the first infection's exponential
     * draw, whose other terms can be as small as they like: below 0 the
     * rate can turn negative and the draw NaN. */
    if (theta < 0)
        frame_fail(&f, "priors$theta must be non-negative, got %g", theta);
    double beta = frame_scalar(&f, LIST_INITIAL_VALUES, "infectionRate");
    double gamma = frame_scalar(&f, LIST_INITIAL_VALUES, "removalRate");
    rates[0] = beta;
    rates[1] = gamma;

    /* The statistics of the current history: the rate draws read them,
     * and the history is rescored under new rates from them alone. */
    double *rem = f.removalTimes;
    SirModel model = {PERIODS_EXPONENTIAL, expLkhoodMH_SIR, 1};
    SirScratch scratch = {tl.times, tl.codes, tl.susceptible, tl.infective};
    SirStatistics current, proposed;
    double l = sir_evaluate(&model, rates, A, rem, m, n, &scratch, &current);

    int accepted = 0;
    for (long long i = 1; i <= f.iterations; i++) {
        beta = Rf_rgamma((n - 1) + betaPrior[0],
                         1 / (current.pressure + betaPrior[1]));
        gamma = Rf_rgamma(n + gammaPrior[0],
                          1 / (current.periodSum + gammaPrior[1]));
        rates[0] = beta;
        rates[1] = gamma;

        if (missing) {
            double lOld = sir_score(&model, rates, A, rem, m, n, &scratch,
                                    &current);
            int j = (int) ceil(unif_rand() * (n - 1));
            double lower = A[j - 1];
            double upper = j == n - 1 || A[j + 1] > U[j] ? U[j] : A[j + 1];
            B[j] = Rf_runif(lower, upper);
            double lNew = sir_evaluate_move(&model, rates, B, rem, m, n,
                                            &scratch, &current, j, A[j],
                                            &proposed);
            if (log(unif_rand()) <= lNew - lOld) {
                A[j] = B[j];
                current = proposed;
                accepted++;
            }
            B[j] = A[j];
            double firstBefore = A[0];
            A[0] = A[1] - Rf_rexp(1 / (m * beta + gamma + theta));
            B[0] = A[0];
            sir_first_moved(&model, firstBefore, A, rem, m, n, &scratch,
                            &current);
        }

        l = sir_score(&model, rates, A, rem, m, n, &scratch, &current);
        int slot = frame_iteration_done(&f, i);
        if (slot >= 0) {
            const double kept[] = {l, beta, gamma};
            frame_record(&chains, slot, kept);
            frame_accumulate(&f, M, A);
        }
    }

    frame_close_sir(&f, M);
    static const char *const names[] = {
        "logLikelihood", "infRateSIR", "remRateSIR", "infectionTimes",
        "acceptanceRate"
    };
    return frame_chains_result(&f, &chains, names, &times.meanTimes, 1,
                               &accepted, 1);
}
