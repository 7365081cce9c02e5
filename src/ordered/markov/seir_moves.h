/*
 * Pieces shared by the SEIR samplers' Metropolis-Hastings moves: the
 * feasibility test of a history, the checks of a starting history and of a
 * proposal interval, and the bound on redrawn proposals.
 */
#ifndef CONTAGIUM_SEIR_MOVES_H
#define CONTAGIUM_SEIR_MOVES_H

#include "frame.h"

/* A valid run redraws a proposal a handful of times; reaching this many
 * attempts means the interval holds no feasible value. */
#define SEIR_MAX_ATTEMPTS 1000000

/* consistent_SEIR on (inf, lat) and the sampler's removal times. */
int seir_feasible(const SamplerFrame *f, const double *inf,
                  const double *lat, const TimelineScratch *tl);

/* Raises an R error naming the first individual whose infection finds no
 * infective, when the starting history is infeasible. */
void seir_require_feasible_start(const SamplerFrame *f, double *inf,
                                 double *lat, const TimelineScratch *tl);

/* Raises an R error unless [lower, upper] is a finite, non-empty interval;
 * `what` names the time ("latency time", "infection time"). */
void seir_require_interval(const SamplerFrame *f, const char *what, int k,
                           double lower, double upper);

/* Raises an R error unless the starting `value` lies in [lower, upper]. */
void seir_require_start_inside(const SamplerFrame *f, const char *what,
                               int k, double value, double lower,
                               double upper);

/* Counts one more draw of a value that is drawn again until it meets a
 * condition, and lets the user interrupt a long search; returns non-zero
 * once SEIR_MAX_ATTEMPTS draws have been made, when the caller raises an
 * error saying what could not be drawn. */
int seir_attempts_exhausted(int *attempts);

/* Counts one more attempt at a proposal for individual k; raises an R
 * error naming the individual and the interval when the bound is reached
 * (and the individual at fault when the current history (inf, lat) is
 * itself infeasible), and lets the user interrupt a long search. */
void seir_count_attempt(const SamplerFrame *f, int *attempts, int k,
                        const char *what, double lower, double upper,
                        const double *inf, const double *lat,
                        const TimelineScratch *tl);

/* settings$fixedLatent, the known latent mean or length m; an R error
 * unless it is a positive number. */
double frame_fixed_latent(SamplerFrame *f);

/* The times of the SEIR samplers whose infections start one latent period
 * m before the latency ends read from initialValues$latencyTimes: current
 * times, proposal copies and running sums (returned as the mean times).
 * These samplers bound their proposals by neighbours and period limits,
 * never by "infectedBeforeDay", so they keep no copy of it. */
typedef struct {
    double *inf, *lat, *propInf, *propLat, *sumInf, *sumLat;
    SEXP meanInf, meanLat;
} SeirTimes;

void seir_times_from_latency(SamplerFrame *f, double m, SeirTimes *times);

#endif
