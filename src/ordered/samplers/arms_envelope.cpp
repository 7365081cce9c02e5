/*
 * The piecewise-exponential envelope of adaptive rejection Metropolis
 * sampling: vertices where chords meet, integration, quantiles and the
 * insertion of an evaluated trial point.
 *
 * The invariant checks are written so that a NaN fails them: a log density
 * that returns NaN (or infinities that make NaN) would otherwise flow into
 * the draws unnoticed. Positions that rounding alone puts a hair outside
 * their interval are moved to its end instead.
 */
#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "arms_internal.h"

/* Exponentials relative to the highest point, offset by 50, so that the
 * largest is e^50 and nothing overflows; far below is exactly 0. */
double arms_scaled(const ArmsEnvelope *env, double y)
{
    double d = y - env->maxHeight;
    return d > -100.0 ? exp(d + 50.0) : 0.0;
}

double arms_unscaled(const ArmsEnvelope *env, double v)
{
    return log(v) + env->maxHeight - 50.0;
}

double arms_evaluate(const ArmsDensity *density, ArmsEnvelope *env, double x)
{
    ++*env->evalCounter;
    return density->logDensity(x, density->densityData);
}

int arms_vertex(ArmsPoint *q, ArmsEnvelope *env,
                const ArmsMetropolisState *metropolis)
{
    if (q->evaluated) return ARMS_FAULT_VERTEX_EVALUATED;

    ArmsPoint *L = q->left, *R = q->right;
    ArmsPoint *L3 = (L && L->left) ? L->left->left : NULL;
    ArmsPoint *R3 = (R && R->right) ? R->right->right : NULL;
    bool hasL = L && L3, hasR = R && R3, hasLR = L && R;
    double gl = 0, gr = 0, grl = 0, dl = 0, dr = 0;
    if (hasL) gl = (L->height - L3->height) / (L->x - L3->x);
    if (hasR) gr = (R->height - R3->height) / (R->x - R3->x);
    if (hasLR) grl = (R->height - L->height) / (R->x - L->x);

    /* A chord steeper outward than the chord across means the density is
     * not log-concave here: fatal without the Metropolis step, otherwise
     * the outer gradient is pushed past the chord by the allowance. */
    if (hasL && hasLR && gl < grl) {
        if (!metropolis->enabled) return ARMS_VIOLATION;
        gl = gl + (1.0 + *env->convexity) * (grl - gl);
    }
    if (hasR && hasLR && gr > grl) {
        if (!metropolis->enabled) return ARMS_VIOLATION;
        gr = gr + (1.0 + *env->convexity) * (grl - gr);
    }

    /* Offsets below 0.1 are raised, which keeps dl + dr away from 0. */
    if (hasL && hasLR) {
        dr = (gl - grl) * (R->x - L->x);
        if (dr < 0.1) dr = 0.1;
    }
    if (hasR && hasLR) {
        dl = (grl - gr) * (R->x - L->x);
        if (dl < 0.1) dl = 0.1;
    }

    if (hasL && hasR && hasLR) {
        q->x = (dl * R->x + dr * L->x) / (dl + dr);
        q->height = (dl * dr + dr * L->height + dl * R->height) / (dl + dr);
    } else if (hasL && hasLR) {
        q->x = R->x;
        q->height = R->height + dr;
    } else if (hasR && hasLR) {
        q->x = L->x;
        q->height = L->height + dl;
    } else if (hasL) {
        q->height = L->height + gl * (q->x - L->x);
    } else if (hasR) {
        q->height = R->height - gr * (R->x - q->x);
    } else {
        return ARMS_FAULT_VERTEX_NO_GRADIENT;
    }

    /* In an ordered chain only rounding can put the weighted mean outside
     * [L.x, R.x]; that is no fault. */
    if (L && R && L->x <= R->x) {
        if (q->x < L->x)
            q->x = L->x;
        else if (q->x > R->x)
            q->x = R->x;
    }
    if ((L && !(q->x >= L->x)) || (R && !(q->x <= R->x)))
        return ARMS_FAULT_VERTEX_OUTSIDE;
    return ARMS_OK;
}

static ArmsPoint *arms_first(ArmsEnvelope *env)
{
    ArmsPoint *q = &env->points[0];
    while (q->left) q = q->left;
    return q;
}

static ArmsPoint *arms_last(ArmsEnvelope *env)
{
    ArmsPoint *q = &env->points[0];
    while (q->right) q = q->right;
    return q;
}

int arms_integrate(ArmsEnvelope *env)
{
    ArmsPoint *first = arms_first(env);

    env->maxHeight = first->height;
    for (ArmsPoint *q = first->right; q; q = q->right)
        if (q->height > env->maxHeight) env->maxHeight = q->height;

    for (ArmsPoint *q = first; q; q = q->right)
        q->scaledExp = arms_scaled(env, q->height);

    first->cumArea = 0.0;
    for (ArmsPoint *q = first->right; q; q = q->right) {
        ArmsPoint *l = q->left;
        if (!l) return ARMS_FAULT_INTEGRATE;
        double area;
        if (l->x == q->x)
            area = 0.0;
        else if (fabs(q->height - l->height) < 0.1)
            /* nearly flat: the exact formula would divide by almost 0 */
            area = 0.5 * (q->scaledExp + l->scaledExp) * (q->x - l->x);
        else
            area = ((q->scaledExp - l->scaledExp) / (q->height - l->height)) *
                   (q->x - l->x);
        q->cumArea = l->cumArea + area;
    }
    return ARMS_OK;
}

int arms_quantile(ArmsEnvelope *env, ArmsPoint *trial, double p)
{
    ArmsPoint *r = arms_last(env);
    double u = p * r->cumArea;

    /* From the right end: the piece [q->left, q] holds area u. */
    ArmsPoint *q = r;
    while (q->left && q->left->cumArea > u) q = q->left;
    ArmsPoint *ql = q->left;
    if (!ql) return ARMS_FAULT_QUANTILE;
    trial->left = ql;
    trial->right = q;
    trial->evaluated = 0;
    trial->cumArea = u;

    double prop = (u - ql->cumArea) / (q->cumArea - ql->cumArea);

    if (ql->x == q->x) {
        trial->x = q->x;
        trial->height = q->height;
        trial->scaledExp = q->scaledExp;
        return ARMS_OK;
    }

    double xl = ql->x, yl = ql->height, eyl = ql->scaledExp;
    double xr = q->x, yr = q->height, eyr = q->scaledExp;
    double x;
    if (fabs(yr - yl) < 0.1) {
        /* The piece was integrated as a straight line: invert that. */
        if (fabs(eyr - eyl) > 0.001 * fabs(eyr + eyl))
            x = xl + ((xr - xl) / (eyr - eyl)) *
                         (sqrt((1.0 - prop) * eyl * eyl + prop * eyr * eyr) -
                          eyl);
        else
            x = xl + (xr - xl) * prop;
        trial->scaledExp = ((x - xl) / (xr - xl)) * (eyr - eyl) + eyl;
        trial->height = arms_unscaled(env, trial->scaledExp);
    } else {
        x = xl + ((xr - xl) / (yr - yl)) *
                     (arms_unscaled(env, (1.0 - prop) * eyl + prop * eyr) - yl);
        trial->height = ((x - xl) / (xr - xl)) * (yr - yl) + yl;
        trial->scaledExp = arms_scaled(env, trial->height);
    }
    /* At a piece's ends (p near 0 or 1, or a centile of 0 or 100) the
     * inversion can overshoot by rounding: that is no fault. */
    if (xl <= xr) {
        if (x < xl)
            x = xl;
        else if (x > xr)
            x = xr;
    }
    trial->x = x;
    if (!(x >= xl && x <= xr)) return ARMS_FAULT_QUANTILE;
    return ARMS_OK;
}

/* Links b between a and its right neighbour. */
static void arms_link_after(ArmsPoint *a, ArmsPoint *b)
{
    b->left = a;
    b->right = a->right;
    if (a->right) a->right->left = b;
    a->right = b;
}

int arms_insert(ArmsEnvelope *env, ArmsPoint *trial,
                const ArmsDensity *density,
                const ArmsMetropolisState *metropolis, ArmsTrace *trace)
{
    /* A full envelope keeps its shape; the trial is still tested. */
    if (env->pointCount > env->capacity - 2) return ARMS_OK;

    ArmsPoint *left = trial->left, *right = trial->right;
    if (!left || !right || left->evaluated == right->evaluated)
        return ARMS_FAULT_INSERT;

    ArmsPoint *q = &env->points[env->pointCount];
    ArmsPoint *m = &env->points[env->pointCount + 1];
    q->x = trial->x;
    q->height = trial->height;
    q->scaledExp = trial->scaledExp;
    q->cumArea = 0.0;
    q->evaluated = 1;
    m->x = trial->x;
    m->height = trial->height;
    m->scaledExp = trial->scaledExp;
    m->cumArea = 0.0;
    m->evaluated = 0;
    env->pointCount += 2;

    /* Evaluated points and vertices keep alternating. */
    if (left->evaluated) {
        arms_link_after(left, m);
        arms_link_after(m, q);
    } else {
        arms_link_after(left, q);
        arms_link_after(q, m);
    }

    /* Keep the new point off its evaluated neighbours (or the bounds), so
     * that no piece between two evaluated points collapses. */
    ArmsPoint *ql = q->left->left ? q->left->left : q->left;
    ArmsPoint *qr = q->right->right ? q->right->right : q->right;
    double lo = 0.99999 * ql->x + 0.00001 * qr->x;
    double hi = 0.00001 * ql->x + 0.99999 * qr->x;
    bool nudged = false;
    if (q->x < lo) {
        q->x = lo;
        nudged = true;
    } else if (q->x > hi) {
        q->x = hi;
        nudged = true;
    }
    if (nudged) {
        q->height = arms_evaluate(density, env, q->x);
        if (trace) ++trace->nudges;
    }

    int status = arms_vertex(q->left, env, metropolis);
    if (status != ARMS_OK) return status;
    status = arms_vertex(q->right, env, metropolis);
    if (status != ARMS_OK) return status;
    if (q->left->left && q->left->left->left) {
        status = arms_vertex(q->left->left->left, env, metropolis);
        if (status != ARMS_OK) return status;
    }
    if (q->right->right && q->right->right->right) {
        status = arms_vertex(q->right->right->right, env, metropolis);
        if (status != ARMS_OK) return status;
    }
    return arms_integrate(env);
}
