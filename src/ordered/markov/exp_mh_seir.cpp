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
#include "exp_seir_loop.h"
#include "frame.h"
#include "seir_moves.h"
#include "seir_proposal.h"
#include "seir_statistics.h"

extern "C" SEXP expMH_SEIR(SAMPLER_ARGS)
{
    SamplerFrame f;
    SAMPLER_OPEN(&f, &expSeirLayout);
    SeirLimits lim;
    seir_read_limits(&f, &lim);
    int n = f.n;

    ExpSeirChains out;  /* log-likelihood, beta, delta, gamma */
    frame_chains(&f, 4, &out.chains);
    double *rates = frame_reals(&f, 3, NULL);
    double *J = frame_copy(&f, LIST_INITIAL_VALUES, "infectionTimes", 0.0);
    double *propJ = frame_copy(&f, LIST_INITIAL_VALUES, "infectionTimes",
                               0.0);
    double *M = frame_copy(&f, LIST_INITIAL_VALUES, "latencyTimes", 0.0);
    double *propM = frame_copy(&f, LIST_INITIAL_VALUES, "latencyTimes", 0.0);
    double *sumJ = frame_reals(&f, n, NULL);
    double *sumM = frame_reals(&f, n, NULL);
    TimelineScratch tl;
    frame_timeline(&f, 3 * f.n, 1, &tl);
    seir_check_start(&f, &lim, J, M, &tl);

    ExpSeirPriors p;
    exp_seir_read_rates(&f, 1, 0.0, &p, rates);
    /* Added to the rates of the first individual's exponential draws,
     * whose other terms can be as small as they like: below 0 a rate can
     * turn negative and the draw NaN. */
    if (p.theta[0] < 0 || p.theta[1] < 0)
        frame_fail(&f, "priors$theta must hold non-negative numbers, got "
                   "%g and %g", p.theta[0], p.theta[1]);

    SeirModel model = {SEIR_EXPONENTIAL, 1, expLkhoodMH_SEIR, NULL};
    ExpSeirMoves moves = {1, 1, 0, 0.0, &lim, NULL};
    out.sumInf = sumJ;
    out.sumLat = sumM;
    int accepted = exp_seir_run(&f, &moves, &model, &p, rates, J, M, propJ,
                                propM, &tl, &out);

    exp_seir_close(&f, &out);
    static const char *const names[] = {
        "logLikelihood", "infRateSEIR", "latRateSEIR", "remRateSEIR",
        "acceptanceRate"
    };
    return frame_chains_result(&f, &out.chains, names, NULL, 0, &accepted, 1);
}
