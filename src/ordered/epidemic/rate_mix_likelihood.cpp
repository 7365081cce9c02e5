/*
 * Markov SIR log-likelihoods in which one rate is a two-component mixture:
 * infRateMixLkhood_SIR mixes the infection rate, remRateMixLkhood_SIR the
 * removal rate. parameters = (w, beta1, beta2, gamma) for the first and
 * (w, beta, gamma1, gamma2) for the second.
 *
 * The mixture terms are summed on the log scale, log(w e^p + (1 - w) e^q),
 * which is the same number as the plain sum but does not underflow to
 * log(0) when the exponents are large.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "likelihood_parameters.h"
#include "timeline.h"

/* log(w exp(p) + (1 - w) exp(q)) for 0 <= w <= 1; a weight of 1 or 0
 * leaves the single component's term exactly. */
static double log_mixture(double w, double p, double q)
{
    if (w == 1) return p;
    if (w == 0) return q;
    double lp = log(w) + p, lq = log1p(-w) + q;
    if (lp == R_NegInf) return lq;
    if (lq == R_NegInf) return lp;
    double top = fmax(lp, lq);
    return top + log(exp(lp - top) + exp(lq - top));
}

extern "C" void infRateMixLkhood_SIR(SIR_SCORE_PARAMETERS)
{
    const double w = parameters[0], beta1 = parameters[1],
                 beta2 = parameters[2], gamma = parameters[3];
    const double *t = eventTimes;
    const int *c = eventCodes, *S = susceptibleCounts, *I = infectiveCounts;
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);

    /* Slot m describes the m-th infection after the first. A timeline that
     * opens with a removal has one infection more after position 0, hence
     * the spare slot. */
    int slots = *nI + 1;
    int *remaining = (int *) R_alloc(slots, sizeof(int));
    double *pairs = (double *) R_alloc(slots, sizeof(double));
    double *segment = (double *) R_alloc(slots, sizeof(double));
    double *cumulative = (double *) R_alloc(slots, sizeof(double));
    for (int m = 0; m < slots; m++) segment[m] = 0.0;

    double removalSum = 0.0;
    int m = 0, x = 0;
    for (int j = 1; j < K; j++) {
        x = tie_index(t, j, x);
        if (c[j] == EVENT_REMOVAL) {
            if (I[x] != 0) removalSum += log((double) I[x]);
        } else if (c[j] == EVENT_INFECTIOUS && m + 1 < slots) {
            m++;
            remaining[m] = *nI - (S[0] - S[x]);
            pairs[m] = (double) S[x] * I[x];
        }
        segment[m] += (double) S[j] * I[j] * (t[j] - t[j - 1]);
    }

    double mixtureSum = 0.0;
    cumulative[0] = 0.0;
    for (int k = 1; k <= m; k++) {
        cumulative[k] = cumulative[k - 1] + segment[k] / remaining[k];
        if (pairs[k] != 0)
            mixtureSum += log(pairs[k]) +
                          log_mixture(w, log(beta1) - beta1 * cumulative[k],
                                      log(beta2) - beta2 * cumulative[k]);
    }

    double periods = 0.0, scale = 1 / gamma;
    for (int k = 0; k < *nR; k++)
        periods += Rf_dexp(removalTimes[k] - infectionTimes[k], scale, 1);
    *logLikelihood = (removalSum + mixtureSum) + periods;
}

extern "C" void remRateMixLkhood_SIR(SIR_SCORE_PARAMETERS)
{
    const double w = parameters[0], beta = parameters[1],
                 gamma1 = parameters[2], gamma2 = parameters[3];
    const double *t = eventTimes;
    const int *c = eventCodes, *S = susceptibleCounts, *I = infectiveCounts;
    int K = sir_timeline(infectionTimes, removalTimes, *initialSusceptibles,
                         *nI, *nR, eventTimes, eventCodes, susceptibleCounts,
                         infectiveCounts);

    /* Infectives present at each removal, in time order. A removal at
     * position 0 is not scanned and keeps the 0 it found (no infective). */
    int *present = (int *) R_alloc(*nR, sizeof(int));
    for (int k = 0; k < *nR; k++) present[k] = 0;

    double integral = 0.0, infectionSum = 0.0;
    int k = 0, x = 0;
    for (int j = 1; j < K; j++) {
        x = tie_index(t, j, x);
        integral += infection_rate_step(beta, S[j], I[j], t[j] - t[j - 1]);
        if (c[j] == EVENT_REMOVAL) {
            if (k < *nR) present[k] = I[x];
            k++;
        } else if (c[j] == EVENT_INFECTIOUS && I[x] != 0) {
            infectionSum += log_infection_rate(beta, S[x], I[x]);
        }
    }

    /* The k-th removal in time order is individual k: individuals come in
     * ascending order of removal time. A negative period has density 0. */
    double periods = 0.0, scale1 = 1 / gamma1, scale2 = 1 / gamma2;
    for (int i = 0; i < *nR; i++) {
        double d = removalTimes[i] - infectionTimes[i];
        periods += log((double) present[i]) +
                   log_mixture(w, Rf_dexp(d, scale1, 1),
                               Rf_dexp(d, scale2, 1));
    }
    *logLikelihood = (infectionSum - integral) + periods;
}
