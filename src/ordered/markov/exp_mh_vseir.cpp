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

extern "C" SEXP expMH_vSEIR(SAMPLER_ARGS)
{
    SamplerFrame f;
    SAMPLER_OPEN(&f, &expVseirLayout);
    SeirLimits lim;
    double m = frame_fixed_latent(&f);
    seir_read_limits(&f, &lim);
    int u = frame_integer(&f, LIST_SETTINGS, "updateIniInfGibbs");

    KnownLatentStore st;
    known_latent_open(&f, m, &st);
    double *inf = st.times.inf, *lat = st.times.lat;
    seir_check_start(&f, &lim, inf, lat, &st.tl);

    ExpSeirPriors p;
    exp_seir_read_rates(&f, 0, m, &p, st.rates);
    /* Added to the rates of the first individual's exponential draws,
     * whose other terms can be as small as they like: below 0 a rate can
     * turn negative and the draw NaN. */
    if (p.theta[0] < 0 || p.theta[1] < 0)
        frame_fail(&f, "priors$theta must hold non-negative numbers, got "
                   "%g and %g", p.theta[0], p.theta[1]);

    SeirModel model = {SEIR_EXPONENTIAL, 1, NULL, expLkhoodMH_vSEIR};
    ExpSeirMoves moves = {0, u != 0, 0, 0.0, &lim, NULL};
    int accepted = exp_seir_run(&f, &moves, &model, &p, st.rates, inf, lat,
                                st.times.propInf, st.times.propLat, &st.tl,
                                &st.out);
    exp_seir_close(&f, &st.out);
    return known_latent_result(&f, &st, accepted);
}
