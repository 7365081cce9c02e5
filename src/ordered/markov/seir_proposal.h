/*
 * The two-stage proposal of the Markov SEIR samplers with free latent
 * periods (expMH_SEIR, expMH_vSEIR): a new latency end for one individual,
 * then a new infection time below it, both uniform between bounds set by
 * the neighbouring individuals and by period limits, redrawn until the
 * history is feasible.
 */
#ifndef CONTAGIUM_SEIR_PROPOSAL_H
#define CONTAGIUM_SEIR_PROPOSAL_H

#include "frame.h"

typedef struct {
    double minInfectious;  /* smallest infectious period proposed */
    double maxInfectious;  /* largest, except at the last index and at 0.0 */
    double minLatent;      /* smallest latent period proposed */
    double earliest;       /* lowest infection time of a removal at 0.0 */
} SeirLimits;

/* The limits from settings$InfPeriod, $LatPeriod and
 * $minimumLikelyInfectionTime. */
void seir_read_limits(SamplerFrame *f, SeirLimits *lim);

/* Bounds of the latency end of individual k (1 .. n-1), from the current
 * times; they do not depend on k's own times. */
void seir_latency_bounds(const SeirLimits *lim, const double *inf,
                         const double *lat, const double *rem, int n, int k,
                         double *lower, double *upper);

/* Bounds of the infection time of individual k given its new latency end. */
void seir_infection_bounds(const SeirLimits *lim, const double *inf,
                           const double *lat, const double *rem, int n,
                           int k, double newLatency, double *lower,
                           double *upper);

/* Draws entry k of the proposal copies, latency end first, until
 * consistent_SEIR accepts the proposed history. Raises an R error when
 * the latency interval is empty or no feasible pair turns up. */
void seir_propose(const SamplerFrame *f, const SeirLimits *lim, int k,
                  const double *inf, const double *lat, double *propInf,
                  double *propLat, const TimelineScratch *tl);

/* The Hastings term of the move of individual k to latency end newLatency:
 * log of the width of the infection-time interval after the move minus that
 * before it. The infection time is drawn uniformly on an interval whose
 * width depends on the latency end drawn first, so the proposal density is
 * not uniform over the pairs it can produce and the acceptance ratio must
 * carry the ratio of proposal densities. The redraws until the history is
 * feasible cancel: forward and reverse moves share the same neighbours. */
double seir_proposal_correction(const SeirLimits *lim, const double *inf,
                                const double *lat, const double *rem, int n,
                                int k, double newLatency);

/* Entry checks: the removal time at the last index is not 0.0, the start
 * is feasible and the times of individuals 1 .. n-1 lie in their
 * proposal intervals. */
void seir_check_start(const SamplerFrame *f, const SeirLimits *lim,
                      double *inf, double *lat, const TimelineScratch *tl);

#endif
