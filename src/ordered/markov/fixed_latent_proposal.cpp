/*
 * Moves one individual's latency end and infection time together, keeping them a fixed distance
 * apart, so a single uniform draw settles both. The limits are read first and the start is checked
 * against the same bounds that later proposals use. Each proposal then takes its interval from the
 * current history and redraws inside it until the whole timeline is feasible.
 */
#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "fixed_latent_proposal.h"
#include "seir_moves.h"

// The removal at 0.0 is tested first, so it overrides the rules by position and the left neighbour
// is not consulted. Elsewhere the latency ends stay in index order, and individual 1 must also
// leave room for a full latent period after lat[0].
void fixed_latent_bounds(const FixedLatentLimits *lim, const double *inf,
                         const double *lat, const double *rem, int n, int k,
                         double *lower, double *upper)
{
    // The upper end is the tighter of two limits. With a removal at 10, minInfectious 2 and lat[k
    // + 1] = 9, latest is 8 and wins; with lat[k + 1] = 7 the neighbour wins.
    double latest = rem[k] - lim->minInfectious;
    if (rem[k] == 0.0) {
        *lower = lim->earliest + lim->latent;
        *upper = inf[k + 1];
    } else if (k == 1) {
        *lower = lat[0] + lim->latent;
        *upper = lat[2] > latest ? latest : lat[2];
    } else if (k == n - 1) {
        *lower = lat[k - 1];
        *upper = latest;
    } else {
        *lower = lat[k - 1];
        *upper = lat[k + 1] > latest ? latest : lat[k + 1];
    }
}

// Only entry k of the copies is written, so the others must already equal the current times. The
// bounds are computed once, because redraws leave inf and lat untouched.
void fixed_latent_propose(const SamplerFrame *f, const FixedLatentLimits *lim,
                          int k, const double *inf, const double *lat,
                          double *propInf, double *propLat,
                          const TimelineScratch *tl)
{
    int attempts = 0;
    double lower, upper;
    fixed_latent_bounds(lim, inf, lat, f->removalTimes, f->n, k, &lower,
                        &upper);
    /* An empty interval would make every draw NaN and never feasible. */
    seir_require_interval(f, "latency time", k, lower, upper);
    for (;;) {
        propLat[k] = Rf_runif(lower, upper);
        // The infection time is derived rather than drawn, which keeps the latent period at its
        // fixed length in every proposal.
        propInf[k] = propLat[k] - lim->latent;
        if (seir_feasible(f, propInf, propLat, tl)) return;
        seir_count_attempt(f, &attempts, k, "latency time", lower, upper,
                           inf, lat, tl);
    }
}

void fixed_latent_check_start(const SamplerFrame *f,
                              const FixedLatentLimits *lim, double *inf,
                              double *lat, int firstProposed,
                              const TimelineScratch *tl)
{
    const double *rem = f->removalTimes;
    int n = f->n;
    /* The row of a removal at 0.0 reads the next individual's time, and
     * individual 0 has no left neighbour for the other rows. */
    if (rem[n - 1] == 0.0)
        frame_fail(f, "the removal time of the last individual (%d) must "
                   "not be 0.0", n - 1);
    if (firstProposed && rem[0] != 0.0)
        frame_fail(f, "individual 0 is moved by proposals, so its removal "
                   "time must be 0.0, not %g", rem[0]);
    seir_require_feasible_start(f, inf, lat, tl);
    // When individual 0 is not proposed its interval is skipped: with a nonzero removal time the
    // bounds would read index -1.
    for (int k = firstProposed ? 0 : 1; k < n; k++) {
        double lower, upper;
        fixed_latent_bounds(lim, inf, lat, rem, n, k, &lower, &upper);
        seir_require_start_inside(f, "latency time", k, lat[k], lower,
                                  upper);
    }
}

void fixed_latent_read_limits(SamplerFrame *f, FixedLatentLimits *lim)
{
    lim->latent = frame_fixed_latent(f);
    lim->minInfectious = frame_scalar(f, LIST_SETTINGS, "minInfPeriod");
    lim->earliest = frame_scalar(f, LIST_SETTINGS,
                                 "minimumLikelyInfectionTime");
}
