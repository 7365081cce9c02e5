/*
 * The Metropolis-Hastings proposal of the SEIR samplers whose latent
 * periods all have one known length m: a new latency time for one
 * individual, uniform between bounds set by its neighbours and a minimum
 * infectious period, with the infection time m before it, redrawn until
 * the history is feasible. Shared by every fixed-latent sampler whatever
 * its infectious-period distribution.
 */
#ifndef CONTAGIUM_FIXED_LATENT_PROPOSAL_H
#define CONTAGIUM_FIXED_LATENT_PROPOSAL_H

#include "frame.h"

typedef struct {
    double latent;         /* m, the length of every latent period */
    double minInfectious;  /* smallest gap left before the removal */
    double earliest;       /* lowest infection time of a removal at 0.0 */
} FixedLatentLimits;

/* The limits from settings$fixedLatent (checked, see
 * frame_fixed_latent()), $minInfPeriod and $minimumLikelyInfectionTime. */
void fixed_latent_read_limits(SamplerFrame *f, FixedLatentLimits *lim);

/* Bounds of the latency time of individual k from the current times; they
 * do not depend on k's own times. k = 0 needs a removal time of 0.0. */
void fixed_latent_bounds(const FixedLatentLimits *lim, const double *inf,
                         const double *lat, const double *rem, int n, int k,
                         double *lower, double *upper);

/* Draws entry k of the proposal copies (latency time, and the infection
 * time m before it) until consistent_SEIR accepts the proposed history.
 * Raises an R error when the interval is empty or no feasible value turns
 * up. */
void fixed_latent_propose(const SamplerFrame *f, const FixedLatentLimits *lim,
                          int k, const double *inf, const double *lat,
                          double *propInf, double *propLat,
                          const TimelineScratch *tl);

/* Entry checks, with firstProposed non-zero when individual 0 is moved by
 * proposals too: the removal time at the last index is not 0.0 (and, when
 * firstProposed, the first is 0.0), the start is feasible and the latency
 * times of the proposed individuals lie in their intervals. */
void fixed_latent_check_start(const SamplerFrame *f,
                              const FixedLatentLimits *lim, double *inf,
                              double *lat, int firstProposed,
                              const TimelineScratch *tl);

#endif
