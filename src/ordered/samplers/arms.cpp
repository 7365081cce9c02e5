/*
 * Adaptive rejection Metropolis sampling (Gilks, Best and Tan 1995): the
 * main sequence of arms(), one trial, and arms_simple().
 *
 * Storage: the point array comes from R_alloc between vmaxget() and
 * vmaxset(), so it is released on every return, also when a sampler calls
 * arms_simple() once per iteration inside one .Call, and R reclaims it if
 * the log density raises an R error. Nothing else is allocated.
 */
#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "arms_internal.h"
#include "arms_random.h"

// Prints the fault as a positive check number, so ARMS_FAULT_INSERT (-10) reads as check 10, while
// the integration and quantile faults both read as 1. Rf_error jumps out, so control never comes
// back to the caller.
[[noreturn]] void arms_fault_error(int fault)
{
    const char *what;
    int status;
    switch (fault) {
    case ARMS_FAULT_INTEGRATE:
        status = 1;
        what = "integration met a point without a left neighbour";
        break;
    case ARMS_FAULT_QUANTILE:
        status = 1;
        what = "a quantile fell outside the envelope piece it was computed "
               "for";
        break;
    case ARMS_FAULT_INSERT:
        status = 10;
        what = "the point to insert has two evaluated or two unevaluated "
               "neighbours";
        break;
    case ARMS_FAULT_VERTEX_EVALUATED:
        status = 30;
        what = "a vertex was asked for at an evaluated point";
        break;
    case ARMS_FAULT_VERTEX_NO_GRADIENT:
        status = 31;
        what = "a vertex computation found no gradient on either side";
        break;
    case ARMS_FAULT_VERTEX_OUTSIDE:
        status = 32;
        what = "a computed vertex lies outside its neighbours";
        break;
    default:
        status = fault;
        what = "unknown envelope failure";
        break;
    }
    Rf_error("arms: envelope consistency check %d failed: %s (are the "
             "bounds finite and the log density a number between them?)",
             status, what);
}

/* One trial: a point from the envelope, then the squeeze, rejection or
 * Metropolis test. Sets *accepted; returns ARMS_OK, ARMS_VIOLATION or a
 * fault. */
static int arms_trial(ArmsEnvelope *env, ArmsPoint *trial,
                      const ArmsDensity *density,
                      ArmsMetropolisState *metropolis, ArmsTrace *trace,
                      int *accepted)
{
    // The first uniform picks the position by envelope area and the second the level under it.
    // Swapping the two draws would change the results for a given seed.
    int status = arms_quantile(env, trial, arms_uniform());
    if (status != ARMS_OK) return status;
    /* log of a uniform level under the envelope at the trial point */
    double y = arms_unscaled(env, arms_uniform() * trial->scaledExp);

    // The squeeze needs an evaluated point on each side, which the two end pieces lack. It also
    // relies on log-concavity, where a chord lies below the density, so it is skipped when the
    // Metropolis step is on.
    if (!metropolis->enabled && trial->left->left && trial->right->right) {
        ArmsPoint *ql = trial->left->evaluated ? trial->left
                                               : trial->left->left;
        ArmsPoint *qr = trial->right->evaluated ? trial->right
                                                : trial->right->right;
        double x = trial->x;
        // Height of the chord at x: with ql at (0, -2), qr at (4, 0) and x = 1, s = (0 * 1 + -2 *
        // 3) / 4 = -1.5. A level at or below it is accepted without evaluating the density.
        double s = (qr->height * (x - ql->x) + ql->height * (qr->x - x)) /
                   (qr->x - ql->x);
        if (y <= s) {
            if (trace) ++trace->squeezeAccepts;
            *accepted = ARMS_ACCEPTED;
            return ARMS_OK;
        }
    }

    double ynew = arms_evaluate(density, env, trial->x);

    // Without the Metropolis step each evaluated trial refines the envelope, accepted or not; with
    // it, only rejected ones do.
    if (!metropolis->enabled || y >= ynew) {
        trial->height = ynew;
        trial->scaledExp = arms_scaled(env, ynew);
        trial->evaluated = 1;
        // arms_insert copies the trial into new points and may nudge the copy, so trial->x remains
        // the draw. The level y is an absolute log height and stays comparable after maxHeight
        // changes.
        status = arms_insert(env, trial, density, metropolis, trace);
        if (status != ARMS_OK) return status;
        *accepted = y >= ynew ? ARMS_REJECTED : ARMS_ACCEPTED;
        return ARMS_OK;
    }

    /* Metropolis step: the envelope lies below the density at the trial
     * point, so the trial is a proposal against the previous value. */
    double yold = metropolis->previousHeight, xold = metropolis->previousX;
    // Finds the piece that holds the previous value. Stopping while ql still has a right neighbour
    // keeps qr non-null even when xold is the upper bound.
    ArmsPoint *ql = &env->points[0];
    while (ql->left) ql = ql->left;
    while (ql->right->right && ql->right->x < xold) ql = ql->right;
    ArmsPoint *qr = ql->right;
    double zold = ql->height + ((xold - ql->x) / (qr->x - ql->x)) *
                                   (qr->height - ql->height);
    // Each envelope height is capped by the density there, and w is the log acceptance ratio. With
    // ynew = znew = -1, yold = 0 and zold = -2, w = -1 + 1 - 0 - 2 = -2 and a is about 0.135: the
    // chain tends to stay where the envelope lies below the density.
    double znew = trial->height;
    if (yold < zold) zold = yold;
    if (ynew < znew) znew = ynew;
    double w = ynew - znew - yold + zold;
    if (w > 0.0) w = 0.0;
    double a = w > -50.0 ? exp(w) : 0.0;

    // Staying is also a draw: the trial is overwritten with the previous point, so the caller
    // stores that value again.
    if (arms_uniform() > a) {
        trial->x = xold;
        trial->height = yold;
        trial->scaledExp = arms_scaled(env, yold);
        trial->evaluated = 1;
        trial->left = ql;
        trial->right = qr;
        if (trace) ++trace->metropolisStays;
    } else {
        // Only this local state moves on, so later draws of the same run chain from it; the
        // caller's previousX is not written.
        metropolis->previousX = trial->x;
        metropolis->previousHeight = ynew;
    }
    *accepted = ARMS_ACCEPTED;
    return ARMS_OK;
}

/* The argument checks are written so that NaN fails them. */
int arms_run(double *initialX, int initialCount, double *lowerBound,
             double *upperBound, LogDensityFn logDensity, void *densityData,
             double *convexity, int capacity, int useMetropolis,
             double *previousX, double *samples, int sampleCount,
             double *centilePercents, double *centiles, int centileCount,
             int *evalCount, ArmsTrace *trace)
{
    // With a count of 0 neither centile array is touched, so both may be NULL. Refusals up to the
    // convexity check leave *evalCount as it was.
    for (int i = 0; i < centileCount; ++i)
        if (!(centilePercents[i] >= 0.0 && centilePercents[i] <= 100.0))
            return 1005;

    ArmsEnvelope env;
    ArmsMetropolisState metropolis;
    metropolis.enabled = useMetropolis;
    metropolis.previousX = 0.0;
    metropolis.previousHeight = 0.0;

    // With only two points the vertex between them would have no outer chord on either side, and
    // arms_vertex would report a missing gradient.
    if (initialCount < 3) return 1001;
    // Three points need 7 slots. An insertion takes two more, so a capacity of exactly 2 *
    // initialCount + 1 works but the envelope is never refined.
    if ((long long) capacity < 2LL * initialCount + 1) return 1002;
    // Comparing the two ends is enough, because the strict ordering test below covers the points
    // between. Strictness also keeps the chord denominators from being 0.
    if (!(initialX[0] > *lowerBound)) return 1003;
    if (!(initialX[initialCount - 1] < *upperBound)) return 1003;
    for (int i = 0; i + 1 < initialCount; ++i)
        if (!(initialX[i] < initialX[i + 1])) return 1004;
    if (!(*convexity >= 0.0)) return 1008;

    *evalCount = 0;
    env.pointCount = 0;
    env.evalCounter = evalCount;
    env.convexity = convexity;
    env.capacity = capacity;
    env.maxHeight = 0.0;

    const void *vmax = vmaxget();
    env.points = (ArmsPoint *) R_alloc((size_t) capacity, sizeof(ArmsPoint));
    ArmsDensity density = {logDensity, densityData};
    int status = ARMS_OK;

    /* Initial chain: bound, evaluated, vertex, ..., evaluated, bound. */
    int m = 2 * initialCount + 1;
    // For three points m is 7: slots 1, 3 and 5 hold the evaluated points, 0 and 6 the bounds, 2
    // and 4 the vertices. A vertex's x is a placeholder that arms_vertex replaces, while a bound
    // keeps its x and gains only a height.
    for (int j = 0; j < m; ++j) {
        ArmsPoint *p = &env.points[j];
        p->left = j > 0 ? &env.points[j - 1] : NULL;
        p->right = j < m - 1 ? &env.points[j + 1] : NULL;
        p->height = 0.0;
        p->scaledExp = 0.0;
        p->cumArea = 0.0;
        p->evaluated = j % 2;
        if (j == 0)
            p->x = *lowerBound;
        else if (j == m - 1)
            p->x = *upperBound;
        else if (j % 2) {
            p->x = initialX[(j - 1) / 2];
            p->height = arms_evaluate(&density, &env, p->x);
        } else
            p->x = initialX[j / 2 - 1];
    }
    // Runs after the whole chain is filled, since a vertex reads evaluated heights up to three
    // links away on both sides.
    for (int j = 0; j < m && status == ARMS_OK; j += 2)
        status = arms_vertex(&env.points[j], &env, &metropolis);
    if (status == ARMS_OK) status = arms_integrate(&env);
    env.pointCount = m;
    if (trace && trace->maxTrials > 0) trace->pointCounts[0] = m;

    if (status == ARMS_OK && useMetropolis) {
        // Read only for the Metropolis step; either bound itself is allowed, and NaN is refused.
        if (!(*previousX >= *lowerBound && *previousX <= *upperBound)) {
            vmaxset(vmax);
            return 1007;
        }
        metropolis.previousX = *previousX;
        metropolis.previousHeight = arms_evaluate(&density, &env, *previousX);
    }

    // The trial points into the chain but is never linked into it, so one record serves all trials
    // and the centiles.
    ArmsPoint trial = {0.0, 0.0, 0.0, 0.0, 0, NULL, NULL};
    int stored = 0;
    /* Tested after each trial, so at least one trial is made; a draw is
     * never written beyond the sampleCount wanted. */
    while (status == ARMS_OK) {
        int accepted = ARMS_REJECTED;
        status = arms_trial(&env, &trial, &density, &metropolis, trace,
                            &accepted);
        // A trial that ends in a violation or fault is counted too.
        if (trace) {
            ++trace->trials;
            if (trace->trials < trace->maxTrials)
                trace->pointCounts[trace->trials] = env.pointCount;
        }
        if (status != ARMS_OK) break;
        if (accepted && stored < sampleCount) samples[stored] = trial.x;
        if (accepted) ++stored;
        if (stored >= sampleCount) break;
    }

    // Centiles are read off the envelope as refined by the trials, not from the draws, so they
    // approximate those of the density.
    for (int i = 0; i < centileCount && status == ARMS_OK; ++i) {
        status = arms_quantile(&env, &trial, centilePercents[i] / 100.0);
        if (status == ARMS_OK) centiles[i] = trial.x;
    }

    vmaxset(vmax);
    // Storage is released first because the error does not return. Positive codes, such as
    // ARMS_VIOLATION, go back to the caller instead.
    if (status < 0) arms_fault_error(status);
    return status;
}

extern "C" int arms(double *initialX, int initialCount, double *lowerBound,
                    double *upperBound, LogDensityFn logDensity,
                    void *densityData, double *convexity, int capacity,
                    int useMetropolis, double *previousX, double *samples,
                    int sampleCount, double *centilePercents,
                    double *centiles, int centileCount, int *evalCount)
{
    return arms_run(initialX, initialCount, lowerBound, upperBound,
                    logDensity, densityData, convexity, capacity,
                    useMetropolis, previousX, samples, sampleCount,
                    centilePercents, centiles, centileCount, evalCount, NULL);
}

// Draws one value from evenly spaced starting points, with a new envelope on each call.
extern "C" int arms_simple(int initialCount, double *lowerBound,
                           double *upperBound, LogDensityFn logDensity,
                           void *densityData, int useMetropolis,
                           double *previousX, double *sample)
{
    // Allows at most 49 starting points, which take 99 slots; 50 would need 101 and give code
    // 1002.
    const int capacity = 100;
    // Used only with the Metropolis step, where 1.0 reflects an offending gradient across the
    // chord's: 1 against 3 becomes 1 + 2 * (3 - 1) = 5.
    double convexity = 1.0;
    int evalCount = 0;
    const void *vmax = vmaxget();
    /* arms() reads no abscissa when it refuses the count, so none is
     * built for a count it refuses. */
    double *initialX = NULL;
    if (initialCount >= 3 && 2 * initialCount + 1 <= capacity) {
        initialX = (double *) R_alloc((size_t) initialCount, sizeof(double));
        double lower = *lowerBound, upper = *upperBound;
        // Bounds 0 and 8 with three points give 2, 4 and 6, so neither bound is itself a starting
        // point.
        for (int i = 0; i < initialCount; ++i)
            initialX[i] =
                lower + (i + 1) * (upper - lower) / (initialCount + 1);
    }
    int code = arms_run(initialX, initialCount, lowerBound, upperBound,
                        logDensity, densityData, &convexity, capacity,
                        useMetropolis, previousX, sample, 1, NULL, NULL, 0,
                        &evalCount, NULL);
    // arms_run went back only to its own later mark; this one also releases initialX.
    vmaxset(vmax);
    return code;
}
