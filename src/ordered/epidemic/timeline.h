/*
 * The event timeline shared by every likelihood and feasibility check: the
 * individuals' event times merged into one sorted list, each tagged with an
 * event code, with the compartment counts in force just before each event.
 */
#ifndef CONTAGIUM_TIMELINE_H
#define CONTAGIUM_TIMELINE_H

#include <math.h>

#include <R_ext/Arith.h>

enum {
    EVENT_REMOVAL = 1,     /* infectives - 1 */
    EVENT_INFECTIOUS = 2,  /* SIR: infection; SEIR: end of the latent period */
    EVENT_EXPOSED = 3      /* SEIR: infection that starts a latent period */
};

/* Builds the SIR timeline (K = nI + nR events, K + 1 counts) and returns K.
 * S[0] is initialSusceptibles plus the number of removal times equal to 0.
 * Ascending infection and removal times (as the samplers keep them) are
 * merged in linear time; anything else is sorted. */
int sir_timeline(const double *infectionTimes, const double *removalTimes,
                 int initialSusceptibles, int nI, int nR,
                 double *t, int *c, int *S, int *I);

/* Builds the SEIR timeline (K = nR + 2 n events, K + 1 counts), returns K;
 * merged when all three lists are ascending, as for the SIR timeline. */
int seir_timeline(const double *infectionTimes, const double *latencyTimes,
                  const double *removalTimes, int initialSusceptibles, int n,
                  int nR, double *t, int *c, int *S, int *E, int *I);

/* Tie index at position j >= 1: the first position of the run of equal times
 * holding j, given x, the tie index at j - 1. Counts read at this index are
 * those in force before the run, whatever order the sort left it in. A NaN
 * on either side starts a new run. */
static inline int tie_index(const double *t, int j, int x)
{
    return t[j] == t[j - 1] ? x : j;
}

/* log(beta S I) of one infection event. A beta so large that the product
 * overflows still has a finite logarithm; taken apart only then, so that
 * every finite product keeps its exact value. */
static inline double log_infection_rate(double beta, int S, int I)
{
    double rate = beta * S * I;
    return R_FINITE(rate) ? log(rate) : log(beta) + log((double) S * I);
}

/* beta S I over dt, the step of the integral of the infection rate. A
 * step without length, infectives or susceptibles adds nothing, even where
 * beta S alone overflows (inf times 0 would be NaN); every other step is
 * the product as written. */
static inline double infection_rate_step(double beta, int S, int I,
                                         double dt)
{
    return dt != 0 && S != 0 && I != 0 ? beta * S * I * dt : 0.0;
}

/* Infection-process part of the SIR log-likelihood on a built timeline:
 * the logarithms of the infection and removal events after the first minus
 * beta times the integral of S * I. The integral itself (the infection
 * pressure) is written to *pressure. */
double sir_event_terms(const double *t, const int *c, const int *S,
                       const int *I, int K, double beta, double *pressure);

#endif
