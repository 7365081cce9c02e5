/*
 * Draws a new latency end and then an infection time for one individual, and supplies the log
 * ratio that makes up for the uneven density of that two-step draw. The bounds functions are
 * shared by the start check, the proposal and the correction, so a change to them affects all
 * three consistently. The correction has to be asked for while the current times still hold the
 * old values.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "seir_moves.h"
#include "seir_proposal.h"

static double smaller(double a, double b) { return b < a ? b : a; }
static double larger(double a, double b) { return b > a ? b : a; }

// Period limits and neighbours both apply, and the tighter one wins. With a removal at 10 and
// infectious periods from 2 to 6, the range is [4, 8]; neighbours at 5 and 7 narrow it to [5, 7].
// The last index has no right neighbour, and its lower end ignores maxInfectious.
void seir_latency_bounds(const SeirLimits *lim, const double *inf,
                         const double *lat, const double *rem, int n, int k,
                         double *lower, double *upper)
{
    if (rem[k] == 0.0) {
        *lower = lim->earliest + lim->minLatent;
        *upper = inf[k + 1];
    } else if (k == 1) {
        *lower = larger(lat[0] + lim->minLatent, rem[1] - lim->maxInfectious);
        *upper = smaller(lat[2], rem[1] - lim->minInfectious);
    } else if (k == n - 1) {
        *lower = lat[k - 1];
        *upper = rem[k] - lim->minInfectious;
    } else {
        *lower = larger(lat[k - 1], rem[k] - lim->maxInfectious);
        *upper = smaller(lat[k + 1], rem[k] - lim->minInfectious);
    }
}

// Individual 1 starts from lat[0], since no one is infective earlier to infect it; later ones
// start from the previous infection, which keeps the infections in index order. The upper end
// leaves at least minLatent before newLatency.
void seir_infection_bounds(const SeirLimits *lim, const double *inf,
                           const double *lat, const double *rem, int n,
                           int k, double newLatency, double *lower,
                           double *upper)
{
    double latest = newLatency - lim->minLatent;
    if (rem[k] == 0.0) {
        *lower = lim->earliest;
        *upper = latest;
    } else if (k == 1) {
        *lower = lat[0];
        *upper = smaller(inf[2], latest);
    } else if (k == n - 1) {
        *lower = inf[k - 1];
        *upper = latest;
    } else {
        *lower = inf[k - 1];
        *upper = smaller(inf[k + 1], latest);
    }
}

static double infection_width(const SeirLimits *lim, const double *inf,
                              const double *lat, const double *rem, int n,
                              int k, double latency)
{
    double lower, upper;
    seir_infection_bounds(lim, inf, lat, rem, n, k, latency, &lower, &upper);
    return upper - lower;
}

// The latency interval is the same both ways and cancels, leaving only the infection widths. With
// inf[k - 1] = 1, inf[k + 1] = 6 and minLatent = 1, moving the latency end from 4 to 5 widens the
// interval from [1, 3] to [1, 4], giving log(3 / 2), about 0.41. When inf[k + 1] sets the upper
// end both times, the term is 0.
double seir_proposal_correction(const SeirLimits *lim, const double *inf,
                                const double *lat, const double *rem, int n,
                                int k, double newLatency)
{
    return log(infection_width(lim, inf, lat, rem, n, k, newLatency)) -
           log(infection_width(lim, inf, lat, rem, n, k, lat[k]));
}

// An infeasible pair is discarded whole and both times are drawn again. Keeping the latency end
// and redrawing only the infection time would change the proposal density that the correction
// assumes.
void seir_propose(const SamplerFrame *f, const SeirLimits *lim, int k,
                  const double *inf, const double *lat, double *propInf,
                  double *propLat, const TimelineScratch *tl)
{
    const double *rem = f->removalTimes;
    int n = f->n, attempts = 0;
    double lower, upper;
    seir_latency_bounds(lim, inf, lat, rem, n, k, &lower, &upper);
    /* An empty interval would make every draw NaN and never feasible. */
    seir_require_interval(f, "latency time", k, lower, upper);
    for (;;) {
        propLat[k] = Rf_runif(lower, upper);
        double infLower, infUpper;
        // Computed inside the loop because the upper end depends on the latency end just drawn.
        seir_infection_bounds(lim, inf, lat, rem, n, k, propLat[k],
                              &infLower, &infUpper);
        propInf[k] = Rf_runif(infLower, infUpper);
        if (seir_feasible(f, propInf, propLat, tl)) return;
        seir_count_attempt(f, &attempts, k, "latency time", lower, upper,
                           inf, lat, tl);
    }
}

void seir_check_start(const SamplerFrame *f, const SeirLimits *lim,
                      double *inf, double *lat, const TimelineScratch *tl)
{
    const double *rem = f->removalTimes;
    int n = f->n;
    /* The row of a removal at 0.0 reads the next individual's time. */
    if (rem[n - 1] == 0.0)
        frame_fail(f, "the removal time of the last individual (%d) must "
                   "not be 0.0", n - 1);
    seir_require_feasible_start(f, inf, lat, tl);
    // Starts at 1 because, for a nonzero removal time, the bounds of individual 0 would read index
    // -1.
    for (int k = 1; k < n; k++) {
        double lower, upper;
        seir_latency_bounds(lim, inf, lat, rem, n, k, &lower, &upper);
        seir_require_start_inside(f, "latency time", k, lat[k], lower, upper);
        // The infection interval is taken at the starting latency end, so the pair is tested as if
        // the proposal had drawn it. The same lower and upper are reused once the latency check
        // has passed.
        seir_infection_bounds(lim, inf, lat, rem, n, k, lat[k], &lower,
                              &upper);
        seir_require_start_inside(f, "infection time", k, inf[k], lower,
                                  upper);
    }
}

void seir_read_limits(SamplerFrame *f, SeirLimits *lim)
{
    double periods[2];
    // The order of the pair matters: the smallest period comes first, the largest second.
    frame_pair(f, LIST_SETTINGS, "InfPeriod", periods);
    lim->minInfectious = periods[0];
    lim->maxInfectious = periods[1];
    lim->minLatent = frame_scalar(f, LIST_SETTINGS, "LatPeriod");
    lim->earliest = frame_scalar(f, LIST_SETTINGS,
                                 "minimumLikelyInfectionTime");
}
