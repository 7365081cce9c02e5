/*
 * Reduces an SEIR history to running sums so that new parameters can be scored without rebuilding
 * the timeline. A full pass fills the statistics and decides whether the closed form may be used;
 * scoring then combines them with the parameters, or calls the model's exact likelihood when the
 * closed form is ruled out. Moving individual 0's first two events adjusts the sums in place where
 * possible. The statistics must describe the times passed alongside them, so collecting comes
 * before scoring, and the scratch arrays are overwritten by passes and exact calls.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "seir_statistics.h"
#include "timeline.h"

/* Local moves between full passes: each adds a rounding error to the
 * running sums, so they are renewed now and then. */
static const int MAX_LOCAL_MOVES = 1024;

// NaN fails the comparison, so it is rejected along with zero, negatives and infinities.
static int usable(double x)
{
    return x > 0 && R_FINITE(x);
}

void seir_collect(const SeirModel *model, double shape, double *inf,
                  double *lat, double *rem, int s0, int n,
                  const SeirScratch *scratch, SeirStatistics *st)
{
    double *t = scratch->times;
    int *c = scratch->codes, *S = scratch->susceptible,
        *E = scratch->exposed, *I = scratch->infective;
    int K = seir_timeline(inf, lat, rem, s0, n, n, t, c, S, E, I);

    double pressure = 0.0, logCounts = 0.0;
    int terms = 0, x = 0;
    // Event 0 has no interval before it and scores nothing. S[j] and I[j] are the counts in force
    // on the interval ending at event j.
    for (int j = 1; j < K; j++) {
        // Events at equal times all score the counts found at x, where their run begins, so none
        // of them sees the changes made by the others.
        x = tie_index(t, j, x);
        pressure += (double) S[j] * I[j] * (t[j] - t[j - 1]);
        switch (c[j]) {
        case EVENT_REMOVAL:
            if (I[x] != 0) logCounts += log((double) I[x]);
            break;
        case EVENT_INFECTIOUS:
            if (model->latencyEnds && E[x] != 0)
                logCounts += log((double) E[x]);
            break;
        case EVENT_EXPOSED:
            if (I[x] != 0) {
                logCounts += log((double) S[x] * I[x]);
                // Beta is not known here, so its logarithms are only counted; the closed form
                // multiplies the count by log(beta).
                terms++;
            }
            break;
        }
    }

    int regular = 1;
    double latentSum = 0.0, infectiousSum = 0.0, logSum = 0.0, powerSum = 0.0;
    for (int k = 0; k < n; k++) {
        double latent = lat[k] - inf[k], infectious = rem[k] - lat[k];
        /* A period of 0 has a finite exponential density only. */
        if (!(latent >= 0 && R_FINITE(latent))) regular = 0;
        // Gamma and Weibull periods must be strictly positive because their logarithm is summed
        // below. The negated test also catches NaN.
        if (model->family == SEIR_EXPONENTIAL
                ? !(infectious >= 0 && R_FINITE(infectious))
                : !usable(infectious))
            regular = 0;
        latentSum += latent;
        infectiousSum += infectious;
        if (model->family != SEIR_EXPONENTIAL) logSum += log(infectious);
        if (model->family == SEIR_WEIBULL) powerSum += R_pow(infectious, shape);
    }

    st->pressure = pressure;
    st->logCounts = logCounts;
    st->infectionTerms = terms;
    st->latentSum = latentSum;
    st->infectiousSum = infectiousSum;
    st->logInfectiousSum = logSum;
    // Remembered so that scoring can tell when powerSum belongs to another shape.
    st->power = shape;
    st->powerSum = powerSum;
    st->closedForm = regular && R_FINITE(pressure) && R_FINITE(logCounts) &&
                     R_FINITE(latentSum) && R_FINITE(infectiousSum) &&
                     R_FINITE(logSum) && R_FINITE(powerSum);
    // The timeline is sorted, so its first two events may belong to someone else; comparing the
    // times ties them to individual 0. Strict inequalities rule out ties, whose counts would
    // depend on the whole run.
    st->firstTwoAlone = K >= 3 && c[0] == EVENT_EXPOSED &&
                        c[1] == EVENT_INFECTIOUS && t[0] == inf[0] &&
                        t[1] == lat[0] && t[0] < t[1] && t[1] < t[2];
    st->thirdTime = K >= 3 ? t[2] : 0.0;
    st->thirdWeight = K >= 3 ? (double) S[2] * I[2] : 0.0;
    st->localMoves = 0;
}

static double closed_form(const SeirModel *model, const double *p, int n,
                          const SeirStatistics *st)
{
    double beta = p[0], delta = p[1];
    double events = st->logCounts - beta * st->pressure;
    if (st->infectionTerms > 0) events += st->infectionTerms * log(beta);
    double latent = n * log(delta) - delta * st->latentSum;
    double infectious;
    switch (model->family) {
    case SEIR_EXPONENTIAL:
        infectious = n * log(p[2]) - p[2] * st->infectiousSum;
        break;
    case SEIR_GAMMA:
        infectious = n * p[3] * log(p[2]) +
                     (p[3] - 1) * st->logInfectiousSum -
                     p[2] * st->infectiousSum - n * Rf_lgammafn(p[3]);
        break;
    default:
        // Here lambda multiplies the period raised to alpha: periods 1 and 3 with alpha 2 give a
        // powerSum of 10, which costs 10 lambda.
        infectious = n * (log(p[3]) + log(p[2])) +
                     (p[3] - 1) * st->logInfectiousSum - p[2] * st->powerSum;
    }
    return (events + latent) + infectious;
}

double seir_score(const SeirModel *model, double *parameters, double *inf,
                  double *lat, double *rem, int s0, int n,
                  const SeirScratch *scratch, SeirStatistics *st)
{
    int weibull = model->family == SEIR_WEIBULL;
    // Only powerSum depends on the shape, so a new shape needs one loop over the periods and no
    // timeline. A NaN power also fails the equality and forces the loop.
    if (weibull && !(st->power == parameters[3])) {
        double a = parameters[3], powerSum = 0.0;
        for (int k = 0; k < n; k++) powerSum += R_pow(rem[k] - lat[k], a);
        st->power = a;
        st->powerSum = powerSum;
        if (!R_FINITE(powerSum)) st->closedForm = 0;
    }
    int usableParameters = usable(parameters[0]) && usable(parameters[1]) &&
                           usable(parameters[2]) &&
                           (model->family == SEIR_EXPONENTIAL ||
                            usable(parameters[3]));
    if (st->closedForm && usableParameters)
        return closed_form(model, parameters, n, st);

    // The exact likelihood takes its counts by address, with n serving as both the infected and
    // the removed count. Its sums replace the stored ones, so later readers see the values behind
    // this score.
    double l, pressure, first, second;
    if (model->exact3) {
        model->exact3(parameters, inf, lat, rem, &s0, &n, &n, &pressure,
                      &first, &second, &l, scratch->times, scratch->codes,
                      scratch->susceptible, scratch->exposed,
                      scratch->infective);
        st->latentSum = first;
        st->infectiousSum = second;
    } else {
        model->exact2(parameters, inf, lat, rem, &s0, &n, &n, &pressure,
                      &first, &l, scratch->times, scratch->codes,
                      scratch->susceptible, scratch->exposed,
                      scratch->infective);
        // The single period statistic is the power sum for Weibull and the plain sum otherwise;
        // latentSum keeps its value from the last pass or local move.
        if (weibull) st->powerSum = first;
        else st->infectiousSum = first;
    }
    st->pressure = pressure;
    return l;
}

double seir_evaluate(const SeirModel *model, double *parameters, double *inf,
                     double *lat, double *rem, int s0, int n,
                     const SeirScratch *scratch, SeirStatistics *st)
{
    // Exponential models carry three parameters, so parameters[3] must not be read; 1.0 is a
    // filler that no sum uses.
    double shape = model->family == SEIR_EXPONENTIAL ? 1.0 : parameters[3];
    seir_collect(model, shape, inf, lat, rem, s0, n, scratch, st);
    return seir_score(model, parameters, inf, lat, rem, s0, n, scratch, st);
}

void seir_first_moved(const SeirModel *model, double oldInf, double oldLat,
                      double *inf, double *lat, double *rem, int s0, int n,
                      const SeirScratch *scratch, SeirStatistics *st)
{
    // The caller has already stored the new times, and rem[0] must be unchanged, since both the
    // old and the new period are measured from it.
    double newInf = inf[0], newLat = lat[0];
    double infectiousOld = rem[0] - oldLat, infectiousNew = rem[0] - newLat;
    int periodOk = model->family == SEIR_EXPONENTIAL
                       ? infectiousNew >= 0 && R_FINITE(infectiousNew)
                       : usable(infectiousNew);
    // Order is kept if the new latency end stays strictly before the third event. With thirdTime
    // 5, thirdWeight 8 and the latency end moving from 3 to 2, pressure grows by 8 * (3 - 2) = 8.
    if (st->closedForm && st->firstTwoAlone &&
        st->localMoves < MAX_LOCAL_MOVES && R_FINITE(newInf) &&
        newInf < newLat && newLat < st->thirdTime && periodOk) {
        /* No one is infective before individual 0's latency ends, so only
         * the interval up to the third event carries pressure; the counts
         * and the ties stay as they were. */
        st->pressure += st->thirdWeight * ((st->thirdTime - newLat) -
                                           (st->thirdTime - oldLat));
        st->latentSum += (newLat - newInf) - (oldLat - oldInf);
        st->infectiousSum += infectiousNew - infectiousOld;
        if (model->family != SEIR_EXPONENTIAL)
            st->logInfectiousSum += log(infectiousNew) - log(infectiousOld);
        if (model->family == SEIR_WEIBULL)
            st->powerSum += R_pow(infectiousNew, st->power) -
                            R_pow(infectiousOld, st->power);
        st->localMoves++;
        return;
    }
    // Collecting again with the stored power keeps the Weibull shape and resets localMoves to 0.
    seir_collect(model, st->power, inf, lat, rem, s0, n, scratch, st);
}

double seir_period_statistic(const SeirModel *model, const SeirStatistics *st)
{
    return model->family == SEIR_WEIBULL ? st->powerSum : st->infectiousSum;
}
