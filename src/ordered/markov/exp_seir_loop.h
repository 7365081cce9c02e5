/*
 * The iterations of the three samplers of the Markov SEIR model
 * (expMH_SEIR, latent rate estimated; expMH_vSEIR, exponential latent
 * periods of known mean m; expMH_fSEIR, latent periods of length m). One
 * iteration draws beta, the latent rate (when estimated) and gamma from
 * their gamma full conditionals, moves one individual's times by a
 * Metropolis-Hastings step whose proposals are redrawn until feasible, and
 * then, when asked, redraws individual 0's times from their conditional:
 * up to individual 1's infection inf[1] no one else is infected, so
 * individual 0's times enter the likelihood only through its latent and
 * infectious densities and the pressure beta sFirst (inf[1] - lat[0]) it
 * alone puts on the sFirst susceptibles left after its infection (inf[1]
 * needs an infective, so lat[0] < inf[1]). In the gaps g1 = inf[1] -
 * lat[0] and g2 = lat[0] - inf[0] that is exp(-(sFirst beta + gamma) g1)
 * exp(-delta g2): two independent exponentials, drawn one after the
 * other; with latent periods of length m, g2 = m and only g1 is drawn.
 * theta[0] and theta[1] are the rates of exponential priors on individual
 * 0's infectious period (g1 plus a part fixed here) and latent period g2,
 * 0 for flat ones; they add to the rates of g1 and g2.
 */
#ifndef CONTAGIUM_EXP_SEIR_LOOP_H
#define CONTAGIUM_EXP_SEIR_LOOP_H

#include "fixed_latent_proposal.h"
#include "frame.h"
#include "seir_moves.h"
#include "seir_proposal.h"
#include "seir_statistics.h"

/* What the three samplers' iterations differ in. */
typedef struct {
    /* Draw delta from Gamma(n + latentPrior[0], latentPrior[1] + sum of
     * latent periods); otherwise it stays at its starting value. */
    int latentEstimated;
    /* Redraw individual 0's times every iteration (see above). */
    int drawFirst;
    /* Propose individual 0 too (k uniform on 0 .. n-1, not 1 .. n-1). */
    int proposeFirst;
    /* > 0: every latent period has this length (the first case's too). */
    double fixedLatent;
    /* The two-stage proposal with its Hastings term, when set; otherwise
     * the fixed-latent proposal. */
    const SeirLimits *pairLimits;
    const FixedLatentLimits *fixedLimits;
} ExpSeirMoves;

/* The gamma priors (shape, rate) of the rates and the exponential priors
 * of individual 0's periods. */
typedef struct {
    double betaPrior[2], latentPrior[2], gammaPrior[2], theta[2];
} ExpSeirPriors;

/* Where the kept iterations go: the chains of the log-likelihood, beta,
 * delta (only when it is estimated) and gamma, and the sums of the times. */
typedef struct {
    FrameChains chains;
    double *sumInf, *sumLat;
} ExpSeirChains;

/* Reads the priors of the rates and individual 0's periods, and the
 * starting rates into rates[0 .. 2] (beta, delta, gamma): delta's prior
 * and start when it is estimated, else delta = 1 / m. */
void exp_seir_read_rates(SamplerFrame *f, int latentEstimated, double m,
                         ExpSeirPriors *p, double *rates);

/* After the run: the generator's state saved, the sums of the kept times
 * turned into means and the verbose table printed. */
void exp_seir_close(SamplerFrame *f, const ExpSeirChains *out);

/* What the samplers with a known latent mean m (expMH_vSEIR, expMH_fSEIR)
 * keep: the chains (in `out`), the rates, the times read from
 * initialValues$latencyTimes and the timeline scratch. */
typedef struct {
    double *rates;
    SeirTimes times;
    TimelineScratch tl;
    ExpSeirChains out;
} KnownLatentStore;

void known_latent_open(SamplerFrame *f, double m, KnownLatentStore *st);

/* The result list: the chains, the mean times and the accepted count. */
SEXP known_latent_result(SamplerFrame *f, const KnownLatentStore *st,
                         int accepted);

/* Runs the frame's iterations from the history (inf, lat), with
 * (propInf, propLat) equal copies used for proposals, and returns the
 * number of accepted moves. `rates` holds beta, delta and gamma, drawn
 * afresh each iteration (delta only when estimated). */
int exp_seir_run(SamplerFrame *f, const ExpSeirMoves *moves,
                 const SeirModel *model, const ExpSeirPriors *p,
                 double *rates,
                 double *inf, double *lat, double *propInf, double *propLat,
                 const TimelineScratch *tl, const ExpSeirChains *out);

#endif
