#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "sir_statistics.h"
#include "timeline.h"

/* Local moves between full passes: each adds a rounding error to the
 * running sums, so they are renewed now and then. */
static const int MAX_LOCAL_MOVES = 1024;

/* The event statistics of a built timeline in the scratch. */
static void timeline_statistics(const SirScratch *scratch, int K,
                                SirStatistics *st)
{
    const double *t = scratch->times;
    const int *c = scratch->codes, *S = scratch->susceptible,
              *I = scratch->infective;
    double pressure = 0.0, logCounts = 0.0;
    int terms = 0, x = 0;
    for (int j = 1; j < K; j++) {
        x = tie_index(t, j, x);
        pressure += (double) S[j] * I[j] * (t[j] - t[j - 1]);
        if (I[x] == 0) continue;
        if (c[j] == EVENT_REMOVAL) {
            logCounts += log((double) I[x]);
        } else if (c[j] == EVENT_INFECTIOUS) {
            logCounts += log((double) S[x] * I[x]);
            terms++;
        }
    }
    st->pressure = pressure;
    st->logCounts = logCounts;
    st->infectionTerms = terms;
    st->firstAlone = K >= 2 && c[0] == EVENT_INFECTIOUS && t[0] < t[1];
    st->secondTime = K >= 2 ? t[1] : 0.0;
    st->firstWeight = K >= 2 ? (double) S[1] * I[1] : 0.0;
}

/* The same statistics straight from ascending infection and removal times:
 * the timeline is walked as it is merged, with the counts in force and
 * those before the current run of equal times, and never stored. The terms
 * are added in timeline order, as above. */
static void merged_statistics(const double *inf, const double *rem, int n,
                              int s0, SirStatistics *st)
{
    int z = 0;
    for (int k = 0; k < n; k++)
        if (rem[k] == 0.0) z++;
    int S = s0 + z, I = 0, i = 0, r = 0;
    st->initialCount = S;
    /* Event 0 scores nothing; infections come first at equal times. */
    double previous;
    int firstIsInfection = inf[0] <= rem[0];
    if (firstIsInfection) {
        previous = inf[i++];
        S--;
        I++;
    } else {
        previous = rem[r++];
        I--;
    }
    double pressure = 0.0, logCounts = 0.0;
    int terms = 0, runS = s0 + z, runI = 0, K = 2 * n;
    st->secondTime = 0.0;
    st->firstWeight = 0.0;
    for (int j = 1; j < K; j++) {
        int infection = i < n && (r >= n || inf[i] <= rem[r]);
        double time = infection ? inf[i++] : rem[r++];
        if (!(time == previous)) {
            runS = S;
            runI = I;
        }
        if (j == 1) {
            st->secondTime = time;
            st->firstWeight = (double) S * I;
        }
        pressure += (double) S * I * (time - previous);
        if (runI != 0) {
            if (infection) {
                logCounts += log((double) runS * runI);
                terms++;
            } else {
                logCounts += log((double) runI);
            }
        }
        if (infection) {
            S--;
            I++;
        } else {
            I--;
        }
        previous = time;
    }
    st->pressure = pressure;
    st->logCounts = logCounts;
    st->infectionTerms = terms;
    st->firstAlone = K >= 2 && firstIsInfection && inf[0] < st->secondTime;
}

static int ascending(const double *x, int n)
{
    if (n > 0 && ISNAN(x[0])) return 0;
    for (int i = 1; i < n; i++)
        if (!(x[i - 1] <= x[i])) return 0;
    return 1;
}

void sir_collect(const SirModel *model, double shape, double *times,
                 double *removals, int s0, int n, const SirScratch *scratch,
                 SirStatistics *st)
{
    if (n >= 1 && ascending(times, n) && ascending(removals, n)) {
        merged_statistics(times, removals, n, s0, st);
        st->ordered = 1;
    } else {
        int K = sir_timeline(times, removals, s0, n, n, scratch->times,
                             scratch->codes, scratch->susceptible,
                             scratch->infective);
        timeline_statistics(scratch, K, st);
        st->initialCount = scratch->susceptible[0];
        st->ordered = 0;
        /* Sorted input may have put another individual's event first. */
        st->firstAlone = st->firstAlone && scratch->times[0] == times[0];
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

    st->periodSum = periodSum;
    st->logPeriodSum = logPeriodSum;
    st->power = shape;
    st->powerSum = powerSum;
    st->closedForm = positive && R_FINITE(st->pressure) &&
                     R_FINITE(st->logCounts) && R_FINITE(periodSum) &&
                     R_FINITE(logPeriodSum) && R_FINITE(powerSum);
    st->localMoves = 0;
}

static int usable(double x)
{
    return x > 0 && R_FINITE(x);
}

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
    if (model->localMoves && st->closedForm && st->firstAlone &&
        st->localMoves < MAX_LOCAL_MOVES &&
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
    sir_collect(model, st->power, times, removals, s0, n, scratch, st);
}

double sir_period_statistic(const SirModel *model, const SirStatistics *st)
{
    return model->family == PERIODS_WEIBULL ? st->powerSum : st->periodSum;
}

/* Number of removal times below x, and whether one equals x. */
static int removals_below(const double *rem, int n, double x, int *tied)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (rem[mid] < x) lo = mid + 1;
        else hi = mid;
    }
    *tied = lo < n && rem[lo] == x;
    return lo;
}

/* Moving one infection (k >= 1) between its neighbours changes the counts
 * only between its old and its new time, lo < hi, where no other infection
 * lies. With S_b and I_b the counts without it (S_b fixed there, I_b
 * falling at each removal), an infection at lo sets (S_b - 1, I_b + 1) in
 * force on (lo, hi), one at hi leaves (S_b, I_b): the pressure differs by
 * the integral of I_b - S_b + 1, and only the removals inside and the
 * infection itself score other counts. */
static int local_move(const SirModel *model, const double *times,
                      const double *rem, int n, int k, double oldTime,
                      SirStatistics *st)
{
    double newTime = times[k];
    /* Counting the infections before lo as k needs all times in order. */
    if (!(model->localMoves && st->closedForm && st->ordered &&
          st->firstAlone && st->localMoves < MAX_LOCAL_MOVES && k >= 1 &&
          k < n))
        return 0;
    double below = times[k - 1], above = k + 1 < n ? times[k + 1] : R_PosInf;
    if (!(below < oldTime && oldTime < above && below < newTime &&
          newTime < above && newTime != oldTime))
        return 0;
    double lo = oldTime < newTime ? oldTime : newTime;
    double hi = oldTime < newTime ? newTime : oldTime;
    if (!(hi < rem[n - 1])) return 0;
    double dNew = rem[k] - newTime, dOld = rem[k] - oldTime;
    if (!usable(dNew)) return 0;
    int tiedLo, tiedHi;
    int first = removals_below(rem, n, lo, &tiedLo);
    int last = removals_below(rem, n, hi, &tiedHi);
    if (tiedLo || tiedHi) return 0;

    int Sb = st->initialCount - k, Ib = k - first, IbLo = Ib;
    double pressure = 0.0, logAtLo = 0.0, logAtHi = 0.0, previous = lo;
    for (int q = first; q < last;) {
        double time = rem[q];
        pressure += (double) (Ib - Sb + 1) * (time - previous);
        /* A run of equal removal times scores the counts before it. */
        int end = q;
        while (end < last && rem[end] == time) end++;
        for (int m = q; m < end; m++) {
            if (Ib + 1 != 0) logAtLo += log((double) (Ib + 1));
            if (Ib != 0) logAtHi += log((double) Ib);
        }
        Ib -= end - q;
        previous = time;
        q = end;
    }
    pressure += (double) (Ib - Sb + 1) * (hi - previous);
    int termsAtLo = 0, termsAtHi = 0;
    if (IbLo != 0) {
        logAtLo += log((double) Sb * IbLo);
        termsAtLo = 1;
    }
    if (Ib != 0) {
        logAtHi += log((double) Sb * Ib);
        termsAtHi = 1;
    }

    int later = newTime > oldTime;
    st->pressure += later ? pressure : -pressure;
    st->logCounts += later ? logAtHi - logAtLo : logAtLo - logAtHi;
    st->infectionTerms += later ? termsAtHi - termsAtLo : termsAtLo - termsAtHi;
    st->periodSum += dNew - dOld;
    if (model->family != PERIODS_EXPONENTIAL)
        st->logPeriodSum += log(dNew) - log(dOld);
    if (model->family == PERIODS_WEIBULL)
        st->powerSum += R_pow(dNew, st->power) - R_pow(dOld, st->power);
    /* Event 0 is individual 0's infection; the next is the earlier of the
     * second infection and the first removal. */
    st->secondTime = times[1] < rem[0] ? times[1] : rem[0];
    st->localMoves++;
    return R_FINITE(st->pressure) && R_FINITE(st->logCounts);
}

double sir_evaluate_move(const SirModel *model, double *parameters,
                         double *times, double *removals, int s0, int n,
                         const SirScratch *scratch, const SirStatistics *st,
                         int k, double oldTime, SirStatistics *moved)
{
    *moved = *st;
    if (local_move(model, times, removals, n, k, oldTime, moved))
        return sir_score(model, parameters, times, removals, s0, n, scratch,
                         moved);
    return sir_evaluate(model, parameters, times, removals, s0, n, scratch,
                        moved);
}
