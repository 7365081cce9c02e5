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

extern "C" SEXP expMH_fSEIR(SAMPLER_ARGS)
{
    SamplerFrame f;
    SAMPLER_OPEN(&f, &expFseirLayout);
    FixedLatentLimits lim;
    fixed_latent_read_limits(&f, &lim);
    double m = lim.latent;
    int u = frame_integer(&f, LIST_SETTINGS, "updateIniInfGibbs");
    /* Without the direct draw individual 0 is proposed through the row of a
     * removal at 0.0, which needs no left neighbour. */
    if (!u && f.removalTimes[0] != 0.0)
        frame_fail(&f, "\"updateIniInfGibbs\" = 0 needs the removal time of "
                   "individual 0 to be 0.0, not %g", f.removalTimes[0]);

    KnownLatentStore st;
    known_latent_open(&f, m, &st);
    double *inf = st.times.inf, *lat = st.times.lat;
    fixed_latent_check_start(&f, &lim, inf, lat, !u, &st.tl);

    ExpSeirPriors p;
    exp_seir_read_rates(&f, 0, m, &p, st.rates);
    /* theta[0] is added to the rate of the first individual's exponential
     * draw, whose other terms can be as small as they like: below 0 the
     * rate can turn negative and the draw NaN (theta[1] is not used). */
    if (p.theta[0] < 0)
        frame_fail(&f, "priors$theta[1] must be non-negative, got %g",
                   p.theta[0]);

    SeirModel model = {SEIR_EXPONENTIAL, 0, NULL, expLkhoodMH_fSEIR};
    ExpSeirMoves moves = {0, u != 0, !u, m, NULL, &lim};
    int accepted = exp_seir_run(&f, &moves, &model, &p, st.rates, inf, lat,
                                st.times.propInf, st.times.propLat, &st.tl,
                                &st.out);
    exp_seir_close(&f, &st.out);
    return known_latent_result(&f, &st, accepted);
}
