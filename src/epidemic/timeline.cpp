/*
 * Turns per-individual event times into one sorted timeline with compartment counts, and sums the
 * infection and removal terms of the log-likelihood over it. The two builders fill the caller's
 * arrays with K times and codes and K + 1 counts; sir_event_terms reads such arrays, so a builder
 * has to run first. Counts at index j describe the state after events 0 to j - 1, just before
 * event j.
 */
#include <R.h>
#include <Rinternals.h>
#include <math.h>

#include "timeline.h"

/* Running counts from S[0] = s0, E[0] = I[0] = 0; E may be NULL (SIR), in
 * which case code 2 moves an individual from S to I directly. */
static void count_compartments(const int *c, int K, int s0,
                               int *S, int *E, int *I)
{
    S[0] = s0;
    I[0] = 0;
    if (E) E[0] = 0;
    for (int j = 1; j <= K; j++) {
        S[j] = S[j - 1];
        I[j] = I[j - 1];
        if (E) E[j] = E[j - 1];
        switch (c[j - 1]) {
        case EVENT_EXPOSED:
            S[j]--;
            if (E) E[j]++;
            break;
        case EVENT_INFECTIOUS:
            if (E) E[j]--; else S[j]--;
            I[j]++;
            break;
        default:
            I[j]--;
        }
    }
}

int sir_timeline(const double *infectionTimes, const double *removalTimes,
                 int initialSusceptibles, int nI, int nR,
                 double *t, int *c, int *S, int *I)
{
    // The loop writes 2 * nI slots while K is nI + nR, so the two counts must be equal.
    int K = nI + nR, removedAtZero = 0;
    for (int i = 0; i < nI; i++) {
        t[2 * i] = infectionTimes[i];
        c[2 * i] = EVENT_INFECTIOUS;
        t[2 * i + 1] = removalTimes[i];
        c[2 * i + 1] = EVENT_REMOVAL;
        if (removalTimes[i] == 0.0) removedAtZero++;
    }
    rsort_with_index(t, c, K);
    // Each removal at exactly 0 raises the starting count: 99 susceptibles and one such removal
    // give S[0] = 100.
    count_compartments(c, K, initialSusceptibles + removedAtZero, S, NULL, I);
    return K;
}

int seir_timeline(const double *infectionTimes, const double *latencyTimes,
                  const double *removalTimes, int initialSusceptibles, int n,
                  int nR, double *t, int *c, int *S, int *E, int *I)
{
    int K = nR + 2 * n, removedAtZero = 0;
    for (int i = 0; i < n; i++) {
        t[3 * i] = infectionTimes[i];
        c[3 * i] = EVENT_EXPOSED;
        t[3 * i + 1] = latencyTimes[i];
        c[3 * i + 1] = EVENT_INFECTIOUS;
        t[3 * i + 2] = removalTimes[i];
        c[3 * i + 2] = EVENT_REMOVAL;
        if (removalTimes[i] == 0.0) removedAtZero++;
    }
    rsort_with_index(t, c, K);
    count_compartments(c, K, initialSusceptibles + removedAtZero, S, E, I);
    return K;
}

double sir_event_terms(const double *t, const int *c, const int *S,
                       const int *I, int K, double beta, double *pressure)
{
    double logSum = 0.0, integral = 0.0;
    int x = 0;
    *pressure = 0.0;
    // Event 0 has no interval before it and is not scored. The pressure is returned without beta,
    // while the integral includes it.
    for (int j = 1; j < K; j++) {
        x = tie_index(t, j, x);
        double dt = t[j] - t[j - 1];
        integral += beta * S[j] * I[j] * dt;
        *pressure += (double) S[j] * I[j] * dt;
        if (I[x] != 0) {
            if (c[j] == EVENT_REMOVAL)
                logSum += log((double) I[x]);
            else if (c[j] == EVENT_INFECTIOUS)
                logSum += log(beta * S[x] * I[x]);
        }
    }
    return logSum - integral;
}
