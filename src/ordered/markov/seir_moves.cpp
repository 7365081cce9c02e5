#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Utils.h>

#include "contagium.h"
#include "seir_moves.h"
#include "timeline.h"

int seir_feasible(const SamplerFrame *f, const double *inf,
                  const double *lat, const TimelineScratch *tl)
{
    /* consistent_SEIR only reads the times; its pointer arguments follow
     * the .C convention. */
    int s0 = f->initialSusceptibles, n = f->n;
    return consistent_SEIR(const_cast<double *>(inf),
                           const_cast<double *>(lat), f->removalTimes, &s0,
                           &n, &n, tl->times, tl->codes, tl->susceptible,
                           tl->exposed, tl->infective);
}

/* The first individual whose infection finds no infective on the timeline
 * that consistent_SEIR left behind (the same scan), or -1. */
static int first_infeasible(const SamplerFrame *f, const double *inf,
                            const TimelineScratch *tl)
{
    int K = 3 * f->n, x = 0;
    for (int j = 2; j < K; j++) {
        x = tie_index(tl->times, j, x);
        if (tl->codes[j] != EVENT_EXPOSED || tl->infective[x] >= 1) continue;
        for (int i = 0; i < f->n; i++)
            if (inf[i] == tl->times[j]) return i;
        break;
    }
    return -1;
}

void seir_require_feasible_start(const SamplerFrame *f, double *inf,
                                 double *lat, const TimelineScratch *tl)
{
    if (seir_feasible(f, inf, lat, tl)) return;
    int i = first_infeasible(f, inf, tl);
    if (i >= 0)
        frame_fail(f, "the starting history is infeasible: the infection of "
                   "individual %d at %g finds no infective", i, inf[i]);
    frame_fail(f, "the starting history is infeasible: some infection "
               "finds no infective");
}

void seir_require_interval(const SamplerFrame *f, const char *what, int k,
                           double lower, double upper)
{
    /* A case removed at time 0 is bounded by the earliest infection time
     * and the next case's infection, which moves of later cases can take
     * below that lower end. */
    if (R_FINITE(lower) && R_FINITE(upper) && upper < lower &&
        f->removalTimes[k] == 0.0 && k + 1 < f->n)
        frame_fail(f, "the proposal interval of the %s of individual %d, "
                   "removed at time 0, is empty: it runs from the earliest "
                   "infection time (plus any latent period) at %g to the "
                   "infection time of individual %d, which the moves of "
                   "later individuals have taken to %g (their bounds do "
                   "not keep it open); an earlier "
                   "minimumLikelyInfectionTime (earliest_infection of "
                   "seir_mcmc()) makes this rarer",
                   what, k, lower, k + 1, upper);
    if (!R_FINITE(lower) || !R_FINITE(upper) || upper < lower)
        frame_fail(f, "the proposal interval of the %s of individual %d "
                   "(removal time %g) is empty or not finite: [%g, %g]",
                   what, k, f->removalTimes[k], lower, upper);
}

void seir_require_start_inside(const SamplerFrame *f, const char *what,
                               int k, double value, double lower,
                               double upper)
{
    seir_require_interval(f, what, k, lower, upper);
    if (!(value >= lower && value <= upper))
        frame_fail(f, "the starting %s of individual %d (%g) lies outside "
                   "its proposal interval [%g, %g]", what, k, value, lower,
                   upper);
}

int seir_attempts_exhausted(int *attempts)
{
    if (*attempts % 65536 == 65535) R_CheckUserInterrupt();
    return ++*attempts >= SEIR_MAX_ATTEMPTS;
}

void seir_count_attempt(const SamplerFrame *f, int *attempts, int k,
                        const char *what, double lower, double upper,
                        const double *inf, const double *lat,
                        const TimelineScratch *tl)
{
    if (!seir_attempts_exhausted(attempts)) return;
    /* An error here unwinds the frame's protections; R's random state is
     * not written back, as with any error raised by the call. Say why when
     * the current history itself has become infeasible: the direct draw of
     * individual 0 looks only at individual 1, so it can leave an earlier
     * infection (of an individual removed at 0.0, or one that follows such
     * an individual) without an infective. */
    if (!seir_feasible(f, inf, lat, tl)) {
        int i = first_infeasible(f, inf, tl);
        frame_fail(f, "no feasible proposal for the %s of individual %d "
                   "(removal time %g) in %d attempts within [%g, %g]: the "
                   "current history is infeasible, the infection of "
                   "individual %d at %g finds no infective", what, k,
                   f->removalTimes[k], SEIR_MAX_ATTEMPTS, lower, upper, i,
                   i >= 0 ? inf[i] : NA_REAL);
    }
    frame_fail(f, "no feasible proposal for the %s of individual %d "
               "(removal time %g) in %d attempts within [%g, %g]", what, k,
               f->removalTimes[k], SEIR_MAX_ATTEMPTS, lower, upper);
}

void seir_times_from_latency(SamplerFrame *f, double m, SeirTimes *times)
{
    times->inf = frame_copy(f, LIST_INITIAL_VALUES, "latencyTimes", m);
    times->lat = frame_copy(f, LIST_INITIAL_VALUES, "latencyTimes", 0.0);
    times->propInf = frame_copy(f, LIST_INITIAL_VALUES, "latencyTimes", m);
    times->propLat = frame_copy(f, LIST_INITIAL_VALUES, "latencyTimes", 0.0);
    times->sumInf = frame_reals(f, f->n, &times->meanInf);
    times->sumLat = frame_reals(f, f->n, &times->meanLat);
}

double frame_fixed_latent(SamplerFrame *f)
{
    double m = frame_scalar(f, LIST_SETTINGS, "fixedLatent");
    if (!(m > 0) || !R_FINITE(m))
        frame_fail(f, "settings$fixedLatent must be a positive number, "
                   "not %g", m);
    return m;
}
