#include <R.h>
#include <Rinternals.h>
#include <math.h>

#include "seir_terms.h"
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

/* Whether x[0 .. n-1] is ascending with no NaN: the condition under which
 * merging gives the same timeline as sorting. */
static int ascending(const double *x, int n)
{
    if (n > 0 && ISNAN(x[0])) return 0;
    for (int i = 1; i < n; i++)
        if (!(x[i - 1] <= x[i])) return 0;
    return 1;
}

/* Merges the ascending lists a (code ca) and b (codes bc, or cb for all
 * when bc is NULL) into t and c, a first at equal times. Every scan reads
 * its counts at the tie index, so the order within a run of equal times
 * changes no value. b may lie in t and c themselves at offset na or more:
 * a write then never overtakes the read. */
static void merge_two(const double *a, int na, int ca, const double *b,
                      const int *bc, int nb, int cb, double *t, int *c)
{
    int i = 0, j = 0, k = 0;
    while (i < na && j < nb) {
        if (a[i] <= b[j]) {
            t[k] = a[i++];
            c[k++] = ca;
        } else {
            c[k] = bc ? bc[j] : cb;
            t[k++] = b[j++];
        }
    }
    for (; i < na; i++, k++) {
        t[k] = a[i];
        c[k] = ca;
    }
    for (; j < nb; j++, k++) {
        c[k] = bc ? bc[j] : cb;
        t[k] = b[j];
    }
}

static int removed_at_zero(const double *removalTimes, int n)
{
    int z = 0;
    for (int i = 0; i < n; i++)
        if (removalTimes[i] == 0.0) z++;
    return z;
}

int sir_timeline(const double *infectionTimes, const double *removalTimes,
                 int initialSusceptibles, int nI, int nR,
                 double *t, int *c, int *S, int *I)
{
    int K = nI + nR;
    /* The samplers keep their infection times in order and removal times
     * come sorted, so a linear merge replaces the sort. */
    if (nI == nR && ascending(infectionTimes, nI) &&
        ascending(removalTimes, nR)) {
        merge_two(infectionTimes, nI, EVENT_INFECTIOUS, removalTimes, NULL,
                  nR, EVENT_REMOVAL, t, c);
    } else {
        for (int i = 0; i < nI; i++) {
            t[2 * i] = infectionTimes[i];
            c[2 * i] = EVENT_INFECTIOUS;
            t[2 * i + 1] = removalTimes[i];
            c[2 * i + 1] = EVENT_REMOVAL;
        }
        rsort_with_index(t, c, K);
    }
    int z = removed_at_zero(removalTimes, nI);
    count_compartments(c, K, initialSusceptibles + z, S, NULL, I);
    return K;
}

int seir_timeline(const double *infectionTimes, const double *latencyTimes,
                  const double *removalTimes, int initialSusceptibles, int n,
                  int nR, double *t, int *c, int *S, int *E, int *I)
{
    int K = nR + 2 * n;
    int merged = n == nR && ascending(infectionTimes, n) &&
                 ascending(latencyTimes, n) && ascending(removalTimes, n);
    if (merged) {
        /* Infections with latency ends into the last 2n slots, then those
         * with the removals from the front: writing never overtakes the
         * reading of the merged pair, so no second buffer is needed. */
        merge_two(latencyTimes, n, EVENT_INFECTIOUS, infectionTimes, NULL, n,
                  EVENT_EXPOSED, t + n, c + n);
        merge_two(removalTimes, n, EVENT_REMOVAL, t + n, c + n, 2 * n, 0, t,
                  c);
        /* consistent_SEIR leaves positions 0 and 1 unexamined, so when a
         * run of equal times spans positions 1 and 2 the order within it
         * decides its verdict: such timelines keep the sort's order. */
        if (K >= 3 && t[1] == t[2]) merged = 0;
    }
    if (!merged) {
        for (int i = 0; i < n; i++) {
            t[3 * i] = infectionTimes[i];
            c[3 * i] = EVENT_EXPOSED;
            t[3 * i + 1] = latencyTimes[i];
            c[3 * i + 1] = EVENT_INFECTIOUS;
            t[3 * i + 2] = removalTimes[i];
            c[3 * i + 2] = EVENT_REMOVAL;
        }
        rsort_with_index(t, c, K);
    }
    int z = removed_at_zero(removalTimes, n);
    count_compartments(c, K, initialSusceptibles + z, S, E, I);
    return K;
}

/* The event terms of either model: log(I_x) for removals, log(beta S_x
 * I_x) for infections (events coded `infection`) and, when E is given,
 * log(E_x) for ends of latency, each only when its count is non-zero;
 * minus beta times the integral of S * I, which goes to *pressure. */
static double event_terms(const double *t, const int *c, const int *S,
                          const int *E, const int *I, int K, double beta,
                          int infection, double *pressure)
{
    double logSum = 0.0, integral = 0.0;
    int x = 0;
    *pressure = 0.0;
    for (int j = 1; j < K; j++) {
        x = tie_index(t, j, x);
        double dt = t[j] - t[j - 1];
        integral += infection_rate_step(beta, S[j], I[j], dt);
        *pressure += (double) S[j] * I[j] * dt;
        if (c[j] == EVENT_REMOVAL) {
            if (I[x] != 0) logSum += log((double) I[x]);
        } else if (c[j] == infection) {
            if (I[x] != 0) logSum += log_infection_rate(beta, S[x], I[x]);
        } else if (E && c[j] == EVENT_INFECTIOUS) {
            if (E[x] != 0) logSum += log((double) E[x]);
        }
    }
    return logSum - integral;
}

double sir_event_terms(const double *t, const int *c, const int *S,
                       const int *I, int K, double beta, double *pressure)
{
    return event_terms(t, c, S, NULL, I, K, beta, EVENT_INFECTIOUS, pressure);
}

double seir_event_terms(const double *t, const int *c, const int *S,
                        const int *E, const int *I, int K, double beta,
                        int withLatencyEnds, double *pressure)
{
    return event_terms(t, c, S, withLatencyEnds ? E : NULL, I, K, beta,
                       EVENT_EXPOSED, pressure);
}
