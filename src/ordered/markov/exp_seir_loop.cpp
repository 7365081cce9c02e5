/*
 * Runs Gibbs draws of the rates and Metropolis-Hastings moves of the event times in one loop, and
 * prepares and packs what that loop needs. Control goes from reading the rates and opening the
 * store to exp_seir_run, then to closing and building the result. Inside the loop `current` holds
 * the statistics of (inf, lat), and the gamma draws and seir_score rely on it, so every change of
 * the times must be followed by an update of it. The proposal copies must equal the current times
 * whenever a new proposal starts.
 */
#include "exp_seir_loop.h"

#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "first_case.h"

void exp_seir_read_rates(SamplerFrame *f, int latentEstimated, double m,
                         ExpSeirPriors *p, double *rates)
{
    frame_pair(f, LIST_PRIORS, "infectionRate", p->betaPrior);
    // Both entries are zeroed first, so the struct is fully set even when no latencyRate prior is
    // read.
    p->latentPrior[0] = p->latentPrior[1] = 0;
    if (latentEstimated) {
        frame_pair(f, LIST_PRIORS, "latencyRate", p->latentPrior);
    }
    frame_pair(f, LIST_PRIORS, "removalRate", p->gammaPrior);
    frame_pair(f, LIST_PRIORS, "theta", p->theta);
    rates[0] = frame_scalar(f, LIST_INITIAL_VALUES, "infectionRate");
    // With a known mean the rate is its reciprocal: m = 4 gives 0.25. When the rate is estimated,
    // m is not used here.
    rates[1] = latentEstimated
                   ? frame_scalar(f, LIST_INITIAL_VALUES, "latencyRate")
                   : 1 / m;
    rates[2] = frame_scalar(f, LIST_INITIAL_VALUES, "removalRate");
}

void known_latent_open(SamplerFrame *f, double m, KnownLatentStore *st)
{
    // Three chains match the three values exp_seir_run records when delta is not estimated, while
    // `rates` below still needs three slots because delta sits in rates[1].
    frame_chains(f, 3, &st->out.chains);
    st->rates = frame_reals(f, 3, NULL);
    seir_times_from_latency(f, m, &st->times);
    frame_timeline(f, 3 * f->n, 1, &st->tl);
    // `out` shares the sum buffers with `times`, so what the loop accumulates through `out` lands
    // in the storage obtained together with meanInf and meanLat.
    st->out.sumInf = st->times.sumInf;
    st->out.sumLat = st->times.sumLat;
}

SEXP known_latent_result(SamplerFrame *f, const KnownLatentStore *st,
                         int accepted)
{
    // The order matters: first the chains in the order they are recorded, then the two means in
    // the order of means[], then the accepted count.
    static const char *const names[] = {
        "logLikelihood", "infRateSEIR", "remRateSEIR", "infectionTimes",
        "latencyTimes", "acceptanceRate"
    };
    const SEXP means[] = {st->times.meanInf, st->times.meanLat};
    return frame_chains_result(f, &st->out.chains, names, means, 2,
                               &accepted, 1);
}

void exp_seir_close(SamplerFrame *f, const ExpSeirChains *out)
{
    frame_close_seir(f, out->sumInf, out->sumLat);
}

int exp_seir_run(SamplerFrame *f, const ExpSeirMoves *moves,
                 const SeirModel *model, const ExpSeirPriors *p,
                 double *rates,
                 double *inf, double *lat, double *propInf, double *propLat,
                 const TimelineScratch *tl, const ExpSeirChains *out)
{
    const int n = f->n, s = f->initialSusceptibles;
    const int sFirst = first_gap_susceptibles(f);
    double *rem = f->removalTimes;
    /* The statistics of the current history feed the rate draws and
     * rescore it under the new rates. */
    SeirScratch scratch = {tl->times, tl->codes, tl->susceptible,
                           tl->exposed, tl->infective};
    SeirStatistics current, proposed;
    // The first rate draws need `current` filled, so the starting history is evaluated before the
    // loop. The value of l itself is replaced before anything is recorded.
    double l = seir_evaluate(model, rates, inf, lat, rem, s, n, &scratch,
                             &current);

    int accepted = 0;
    for (long long i = 1; i <= f->iterations; i++) {
        // Rf_rgamma takes a scale, hence the reciprocal of the posterior rate. The shape counts n
        // - 1 infections, as the first has no infector here. With n = 5, prior (1, 0.1) and
        // pressure 1.9, the draw has shape 5 and scale 1 / 2 = 0.5.
        rates[0] = Rf_rgamma((n - 1) + p->betaPrior[0],
                             1 / (current.pressure + p->betaPrior[1]));
        if (moves->latentEstimated) {
            rates[1] = Rf_rgamma(n + p->latentPrior[0],
                                 1 / (current.latentSum + p->latentPrior[1]));
        }
        rates[2] = Rf_rgamma(n + p->gammaPrior[0],
                             1 / (current.infectiousSum + p->gammaPrior[1]));

        // The rates have just changed, so the old history is scored again. Otherwise lOld and lNew
        // would be compared under different rates.
        double lOld = seir_score(model, rates, inf, lat, rem, s, n, &scratch,
                                 &current);
        double U = unif_rand();
        // unif_rand() lies strictly between 0 and 1, so floor gives 0 .. n-1 and ceil gives 1 ..
        // n-1. With n = 5 and U = 0.3 these are floor(1.5) = 1 and ceil(1.2) = 2.
        int k = moves->proposeFirst ? (int) floor(U * n)
                                    : (int) ceil(U * (n - 1));
        double hastings = 0;
        if (moves->pairLimits) {
            seir_propose(f, moves->pairLimits, k, inf, lat, propInf, propLat,
                         tl);
        } else {
            fixed_latent_propose(f, moves->fixedLimits, k, inf, lat, propInf,
                                 propLat, tl);
        }
        double lNew = seir_evaluate(model, rates, propInf, propLat, rem, s, n,
                                    &scratch, &proposed);
        // This must run before inf[k] and lat[k] are overwritten, since it compares the old
        // latency end with the new one. The fixed-latent interval is the same in both directions,
        // so there the term stays 0.
        if (moves->pairLimits) {
            hastings = seir_proposal_correction(moves->pairLimits, inf, lat,
                                                rem, n, k, propLat[k]);
        }
        // A NaN on the right makes the comparison false, so such a move is rejected.
        if (log(unif_rand()) < lNew - lOld + hastings) {
            inf[k] = propInf[k];
            lat[k] = propLat[k];
            current = proposed;
            accepted++;
        }
        // After a rejection this undoes the proposal; after an acceptance it changes nothing.
        // Either way the copies equal the current times again, and the next proposal differs from
        // them in one entry only.
        propLat[k] = lat[k];
        propInf[k] = inf[k];

        if (moves->drawFirst) {
            double firstInf = inf[0], firstLat = lat[0];
            // Rf_rexp takes a mean, so the rate is inverted. With sFirst = 9, beta = 0.1, gamma =
            // 0.5 and theta[0] = 0 the rate is 1.4 and the mean gap about 0.71. lat[0] comes first
            // because inf[0] is measured back from it.
            lat[0] = inf[1] - Rf_rexp(1 / ((double) sFirst * rates[0] +
                                           rates[2] + p->theta[0]));
            propLat[0] = lat[0];
            inf[0] = moves->fixedLatent > 0
                         ? lat[0] - moves->fixedLatent
                         : lat[0] - Rf_rexp(1 / (rates[1] + p->theta[1]));
            propInf[0] = inf[0];
            // The old times were saved above because `current` still describes them; it has to
            // match the new ones before the next score and the next rate draws.
            seir_first_moved(model, firstInf, firstLat, inf, lat, rem, s, n,
                             &scratch, &current);
        }
        // Scored once more so that the recorded value belongs to the final times and rates of this
        // iteration, whether or not the move was accepted.
        l = seir_score(model, rates, inf, lat, rem, s, n, &scratch, &current);
        int slot = frame_iteration_done(f, i);
        // A negative slot means the iteration is not kept, so neither the chains nor the sums of
        // the times change.
        if (slot >= 0) {
            /* delta is kept only when it is estimated. */
            const double withDelta[] = {l, rates[0], rates[1], rates[2]};
            const double withoutDelta[] = {l, rates[0], rates[2]};
            frame_record(&out->chains, slot,
                         moves->latentEstimated ? withDelta : withoutDelta);
            frame_accumulate(f, out->sumInf, inf);
            frame_accumulate(f, out->sumLat, lat);
        }
    }
    return accepted;
}
