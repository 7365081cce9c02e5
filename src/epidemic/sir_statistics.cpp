/*
 * Scores a complete SIR history through a small set of sums, so that a new parameter value or a
 * moved first infection need not rebuild the event timeline. sir_collect makes the full pass and
 * fills the statistics, sir_score turns them into a log-likelihood, and sir_evaluate runs both.
 * sir_first_moved refreshes the sums after times[0] alone has changed. The statistics must match
 * the current times and removals before sir_score is called. Values the closed formula cannot take
 * go to model->exact, which works in the same scratch arrays.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "sir_statistics.h"
#include "timeline.h"

/* Local moves of the first infection between full passes: each adds a
 * rounding error to the running sums, so they are renewed now and then. */
static const int MAX_LOCAL_MOVES = 32;

void sir_collect(const SirModel *model, double shape, double *times,
                 double *removals, int s0, int n, const SirScratch *scratch,
                 SirStatistics *st)
{
    double *t = scratch->times;
    int *c = scratch->codes, *S = scratch->susceptible,
        *I = scratch->infective;
    int K = sir_timeline(times, removals, s0, n, n, t, c, S, I);

    double pressure = 0.0, logCounts = 0.0;
    int terms = 0, x = 0;
    // S[j] and I[j] hold between events j - 1 and j, so each interval adds S * I * length. With s0
    // = 3, infections at -1 and 0 and removals at 1 and 2, the terms are 2, 2 and 1, a pressure of
    // 5.
    for (int j = 1; j < K; j++) {
        x = tie_index(t, j, x);
        pressure += (double) S[j] * I[j] * (t[j] - t[j - 1]);
        // An event that finds no infective is left out of both the log sum and the count of beta
        // terms, as log(0) would be -Inf.
        if (I[x] == 0) continue;
        if (c[j] == EVENT_REMOVAL) {
            logCounts += log((double) I[x]);
        } else if (c[j] == EVENT_INFECTIOUS) {
            logCounts += log((double) S[x] * I[x]);
            terms++;
        }
    }

    int positive = 1;
    double periodSum = 0.0, logPeriodSum = 0.0, powerSum = 0.0;
    for (int k = 0; k < n; k++) {
        double d = removals[k] - times[k];
        if (!(d > 0 && R_FINITE(d))) positive = 0;
        periodSum += d;
        if (model->family != PERIODS_EXPONENTIAL) logPeriodSum += log(d);
        if (model->family == PERIODS_WEIBULL) powerSum += R_pow(d, shape);
    }

    st->pressure = pressure;
    st->logCounts = logCounts;
    st->infectionTerms = terms;
    st->periodSum = periodSum;
    st->logPeriodSum = logPeriodSum;
    st->power = shape;
    st->powerSum = powerSum;
    // A period that is not positive and finite, or a sum that is NaN or infinite, sends sir_score
    // to model->exact until the next full pass.
    st->closedForm = positive && R_FINITE(pressure) && R_FINITE(logCounts) &&
                     R_FINITE(periodSum) && R_FINITE(logPeriodSum) &&
                     R_FINITE(powerSum);
    // The shortcut in sir_first_moved needs individual 0 to own the earliest event with no tie, so
    // that moving it changes one interval only.
    st->firstAlone = K >= 2 && c[0] == EVENT_INFECTIOUS &&
                     t[0] == times[0] && t[0] < t[1];
    st->secondTime = K >= 2 ? t[1] : 0.0;
    st->firstWeight = K >= 2 ? (double) S[1] * I[1] : 0.0;
    st->localMoves = 0;
}

static int usable(double x)
{
    return x > 0 && R_FINITE(x);
}

// Two exponential periods that sum to 6 at rate 0.5 contribute 2 log(0.5) - 3, about -4.39.
static double closed_form(const SirModel *model, const double *p, int n,
                          const SirStatistics *st)
{
    double beta = p[0];
    double events = st->logCounts - beta * st->pressure;
    if (st->infectionTerms > 0) events += st->infectionTerms * log(beta);
    double periods;
    switch (model->family) {
    case PERIODS_EXPONENTIAL:
        periods = n * log(p[1]) - p[1] * st->periodSum;
        break;
    case PERIODS_GAMMA:
        periods = n * p[2] * log(p[1]) + (p[2] - 1) * st->logPeriodSum -
                  p[1] * st->periodSum - n * Rf_lgammafn(p[2]);
        break;
    default:
        periods = n * (log(p[2]) + log(p[1])) +
                  (p[2] - 1) * st->logPeriodSum - p[1] * st->powerSum;
    }
    return events + periods;
}

double sir_score(const SirModel *model, double *parameters, double *times,
                 double *removals, int s0, int n, const SirScratch *scratch,
                 SirStatistics *st)
{
    int weibull = model->family == PERIODS_WEIBULL;
    // Only the power sum depends on the shape, so a new shape costs one loop and no timeline. The
    // negated equality is also true for a NaN shape.
    if (weibull && !(st->power == parameters[2])) {
        double a = parameters[2], powerSum = 0.0;
        for (int k = 0; k < n; k++)
            powerSum += R_pow(removals[k] - times[k], a);
        st->power = a;
        st->powerSum = powerSum;
        if (!R_FINITE(powerSum)) st->closedForm = 0;
    }
    int rates = usable(parameters[0]) && usable(parameters[1]) &&
                (model->family == PERIODS_EXPONENTIAL || usable(parameters[2]));
    if (st->closedForm && rates) return closed_form(model, parameters, n, st);

    double l, pressure, statistic;
    model->exact(parameters, times, removals, &s0, &n, &n, &pressure,
                 &statistic, &l, scratch->times, scratch->codes,
                 scratch->susceptible, scratch->infective);
    st->pressure = pressure;
    if (weibull) st->powerSum = statistic;
    else st->periodSum = statistic;
    return l;
}

double sir_evaluate(const SirModel *model, double *parameters, double *times,
                    double *removals, int s0, int n,
                    const SirScratch *scratch, SirStatistics *st)
{
    double shape = model->family == PERIODS_EXPONENTIAL ? 1.0 : parameters[2];
    sir_collect(model, shape, times, removals, s0, n, scratch, st);
    return sir_score(model, parameters, times, removals, s0, n, scratch, st);
}

void sir_first_moved(const SirModel *model, double oldTime, double *times,
                     double *removals, int s0, int n,
                     const SirScratch *scratch, SirStatistics *st)
{
    double newTime = times[0];
    double dOld = removals[0] - oldTime, dNew = removals[0] - newTime;
    // oldTime must be the value the sums currently include, since its share is subtracted. With
    // firstWeight 9, a move from -2 to -3 adds 9 to the pressure. The scratch timeline is not
    // updated on this path.
    if (st->closedForm && st->firstAlone && st->localMoves < MAX_LOCAL_MOVES &&
        newTime < st->secondTime && R_FINITE(newTime) && usable(dNew)) {
        /* Only the first interval of the timeline and the first period
         * change; the counts and the ties stay as they were. */
        st->pressure += st->firstWeight * ((st->secondTime - newTime) -
                                           (st->secondTime - oldTime));
        st->periodSum += dNew - dOld;
        if (model->family != PERIODS_EXPONENTIAL)
            st->logPeriodSum += log(dNew) - log(dOld);
        if (model->family == PERIODS_WEIBULL)
            st->powerSum += R_pow(dNew, st->power) - R_pow(dOld, st->power);
        st->localMoves++;
        return;
    }
    // The Weibull power sum is rebuilt for the shape last used; sir_score replaces it if the shape
    // differs.
    sir_collect(model, st->power, times, removals, s0, n, scratch, st);
}

double sir_period_statistic(const SirModel *model, const SirStatistics *st)
{
    return model->family == PERIODS_WEIBULL ? st->powerSum : st->periodSum;
}
