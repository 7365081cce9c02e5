/*
 * Internal test hooks for adaptive rejection Metropolis sampling. arms()
 * and arms_simple() take C callbacks, which R cannot hand over, so these
 * run them on built-in log densities chosen by name and return the draws,
 * result codes and counters. They are not part of the package's interface.
 *
 * Densities (parameters in order):
 *   "normal"    mean, sd         -((x - mean) / sd)^2 / 2
 *   "gamma"     shape, rate      (shape - 1) log x - rate x
 *   "mixture"   m1, m2, sd, w    log(w N(m1, sd) + (1 - w) N(m2, sd))
 *   "linear"    slope            slope x
 *   "quadratic" c                c x^2 (not log-concave for c > 0)
 *   "nan"       t                NaN above t, else -x^2 / 2
 */
#include <string.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "arms_internal.h"
#include "arms_routines.h"

enum TestKind { T_NORMAL, T_GAMMA, T_MIXTURE, T_LINEAR, T_QUADRATIC, T_NAN };

struct TestDensity {
    int kind;
    const double *par;
    int calls;
};

static double test_log_density(double x, void *data)
{
    TestDensity *d = (TestDensity *) data;
    const double *p = d->par;
    ++d->calls;
    switch (d->kind) {
    case T_NORMAL: {
        double z = (x - p[0]) / p[1];
        return -0.5 * z * z;
    }
    case T_GAMMA:
        return (p[0] - 1.0) * log(x) - p[1] * x;
    case T_MIXTURE: {
        double z1 = (x - p[0]) / p[2], z2 = (x - p[1]) / p[2];
        return log(p[3] * exp(-0.5 * z1 * z1) +
                   (1.0 - p[3]) * exp(-0.5 * z2 * z2));
    }
    case T_LINEAR:
        return p[0] * x;
    case T_QUADRATIC:
        return p[0] * x * x;
    default:
        return x > p[0] ? R_NaN : -0.5 * x * x;
    }
}

static TestDensity test_density(SEXP name, SEXP parameters)
{
    static const char *names[] = {"normal", "gamma", "mixture",
                                  "linear", "quadratic", "nan"};
    static const int needs[] = {2, 2, 4, 1, 1, 1};
    if (TYPEOF(name) != STRSXP || LENGTH(name) != 1)
        Rf_error("density must be a single string");
    if (TYPEOF(parameters) != REALSXP)
        Rf_error("parameters must be a double vector");
    const char *s = CHAR(STRING_ELT(name, 0));
    for (int k = 0; k < 6; ++k)
        if (strcmp(s, names[k]) == 0) {
            if (LENGTH(parameters) < needs[k])
                Rf_error("density '%s' takes %d parameters", s, needs[k]);
            TestDensity d = {k, REAL(parameters), 0};
            return d;
        }
    Rf_error("unknown test density '%s'", s);
}

static void set_element(SEXP list, SEXP names, int i, const char *name,
                        SEXP value)
{
    SET_VECTOR_ELT(list, i, value);
    SET_STRING_ELT(names, i, Rf_mkChar(name));
}

/* One arms() call with a trace. evalCount starts at -1, so a result code
 * returned before the counter is reset leaves -1. */
extern "C" SEXP arms_test_run(SEXP density, SEXP parameters, SEXP initialX,
                              SEXP bounds, SEXP convexity, SEXP capacity,
                              SEXP metropolis, SEXP previous,
                              SEXP sampleCount, SEXP centilePercents,
                              SEXP maxTrials)
{
    TestDensity d = test_density(density, parameters);
    if (TYPEOF(initialX) != REALSXP || TYPEOF(bounds) != REALSXP ||
        LENGTH(bounds) != 2 || TYPEOF(centilePercents) != REALSXP)
        Rf_error("initialX, bounds and centilePercents must be doubles");
    double lower = REAL(bounds)[0], upper = REAL(bounds)[1];
    double convex = Rf_asReal(convexity), prev = Rf_asReal(previous);
    int n = Rf_asInteger(sampleCount), nc = LENGTH(centilePercents);
    int traced = Rf_asInteger(maxTrials);
    if (n < 0 || traced < 0) Rf_error("counts must be non-negative");

    SEXP samples = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP centiles = PROTECT(Rf_allocVector(REALSXP, nc));
    for (int i = 0; i < n; ++i) REAL(samples)[i] = NA_REAL;
    for (int i = 0; i < nc; ++i) REAL(centiles)[i] = NA_REAL;
    int *pointCounts = (int *) R_alloc((size_t) traced, sizeof(int));
    for (int i = 0; i < traced; ++i) pointCounts[i] = NA_INTEGER;
    ArmsTrace trace = {0, 0, 0, 0, traced, pointCounts};
    int evalCount = -1;

    const void *vmax = vmaxget();
    int code = arms_run(REAL(initialX), LENGTH(initialX), &lower, &upper,
                        test_log_density, &d, &convex, Rf_asInteger(capacity),
                        Rf_asInteger(metropolis), &prev, REAL(samples), n,
                        REAL(centilePercents), REAL(centiles), nc,
                        &evalCount, &trace);
    int released = vmaxget() == vmax;
    /* entry 0 stays NA when the arguments were refused */
    int recorded = trace.trials + 1 < traced ? trace.trials + 1 : traced;
    SEXP counts = PROTECT(Rf_allocVector(INTSXP, recorded));
    for (int i = 0; i < recorded; ++i) INTEGER(counts)[i] = pointCounts[i];

    const int k = 13;
    SEXP out = PROTECT(Rf_allocVector(VECSXP, k));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, k));
    set_element(out, names, 0, "code", Rf_ScalarInteger(code));
    set_element(out, names, 1, "samples", samples);
    set_element(out, names, 2, "centiles", centiles);
    set_element(out, names, 3, "evalCount", Rf_ScalarInteger(evalCount));
    set_element(out, names, 4, "densityCalls", Rf_ScalarInteger(d.calls));
    set_element(out, names, 5, "trials", Rf_ScalarInteger(trace.trials));
    set_element(out, names, 6, "squeezeAccepts",
                Rf_ScalarInteger(trace.squeezeAccepts));
    set_element(out, names, 7, "nudges", Rf_ScalarInteger(trace.nudges));
    set_element(out, names, 8, "metropolisStays",
                Rf_ScalarInteger(trace.metropolisStays));
    set_element(out, names, 9, "pointCounts", counts);
    set_element(out, names, 10, "previous", Rf_ScalarReal(prev));
    set_element(out, names, 11, "convexity", Rf_ScalarReal(convex));
    set_element(out, names, 12, "storageReleased", Rf_ScalarLogical(released));
    Rf_setAttrib(out, R_NamesSymbol, names);
    UNPROTECT(5);
    return out;
}

/* `calls` arms_simple() calls writing into one sample slot, as the
 * samplers do; with `chain` each call's previous value is the slot. */
extern "C" SEXP arms_test_simple(SEXP density, SEXP parameters,
                                 SEXP initialCount, SEXP bounds,
                                 SEXP metropolis, SEXP previous, SEXP calls,
                                 SEXP chain)
{
    TestDensity d = test_density(density, parameters);
    if (TYPEOF(bounds) != REALSXP || LENGTH(bounds) != 2)
        Rf_error("bounds must be two doubles");
    double lower = REAL(bounds)[0], upper = REAL(bounds)[1];
    double prev = Rf_asReal(previous);
    int n = Rf_asInteger(calls), count = Rf_asInteger(initialCount);
    int useMetropolis = Rf_asInteger(metropolis), chained = Rf_asLogical(chain);
    if (n < 0) Rf_error("calls must be non-negative");

    SEXP codes = PROTECT(Rf_allocVector(INTSXP, n));
    SEXP draws = PROTECT(Rf_allocVector(REALSXP, n));
    double slot = NA_REAL;
    int released = 1;
    for (int i = 0; i < n; ++i) {
        const void *vmax = vmaxget();
        INTEGER(codes)[i] = arms_simple(count, &lower, &upper,
                                        test_log_density, &d, useMetropolis,
                                        &prev, &slot);
        released = released && vmaxget() == vmax;
        REAL(draws)[i] = slot;
        if (chained) prev = slot;
    }

    SEXP out = PROTECT(Rf_allocVector(VECSXP, 4));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 4));
    set_element(out, names, 0, "codes", codes);
    set_element(out, names, 1, "draws", draws);
    set_element(out, names, 2, "densityCalls", Rf_ScalarInteger(d.calls));
    set_element(out, names, 3, "storageReleased", Rf_ScalarLogical(released));
    Rf_setAttrib(out, R_NamesSymbol, names);
    UNPROTECT(4);
    return out;
}

static void test_chain(ArmsPoint *p, int n)
{
    for (int j = 0; j < n; ++j) {
        p[j].left = j > 0 ? &p[j - 1] : NULL;
        p[j].right = j < n - 1 ? &p[j + 1] : NULL;
    }
}

/* Broken envelopes that no input of arms() can produce, one per internal
 * check, handed to the step that must detect it. Returns the step's code
 * when it detects nothing; otherwise raises the error arms() raises. */
extern "C" SEXP arms_test_fault(SEXP which)
{
    if (TYPEOF(which) != STRSXP || LENGTH(which) != 1)
        Rf_error("which must be a single string");
    const char *s = CHAR(STRING_ELT(which, 0));
    ArmsPoint p[7];
    for (int j = 0; j < 7; ++j) {
        ArmsPoint blank = {(double) j, 0.0, 1.0, (double) j, j % 2, NULL,
                           NULL};
        p[j] = blank;
    }
    int counter = 0;
    double convexity = 1.0;
    ArmsEnvelope env = {7, 7, &counter, 0.0, p, &convexity};
    ArmsMetropolisState off = {0, 0.0, 0.0};
    ArmsPoint trial = {0.5, 0.0, 1.0, 0.0, 1, NULL, NULL};
    int status;

    if (strcmp(s, "vertex_evaluated") == 0) {
        test_chain(p, 7);
        status = arms_vertex(&p[1], &env, &off);
    } else if (strcmp(s, "vertex_no_gradient") == 0) {
        status = arms_vertex(&p[0], &env, &off);
    } else if (strcmp(s, "vertex_outside") == 0) {
        /* x decreasing along the chain: the vertex between p[3] and p[5]
         * lands between them, left of its left neighbour */
        for (int j = 0; j < 7; ++j) p[j].x = 6.0 - j;
        test_chain(p, 7);
        status = arms_vertex(&p[4], &env, &off);
    } else if (strcmp(s, "insert_neighbours") == 0) {
        test_chain(p, 7);
        env.pointCount = 3;
        trial.left = &p[1];
        trial.right = &p[3];
        status = arms_insert(&env, &trial, NULL, &off, NULL);
    } else if (strcmp(s, "integrate_unlinked") == 0) {
        test_chain(p, 7);
        p[4].left = NULL;
        status = arms_integrate(&env);
    } else if (strcmp(s, "quantile_nan") == 0) {
        test_chain(p, 7);
        p[6].cumArea = R_NaN;
        status = arms_quantile(&env, &trial, 0.5);
    } else {
        Rf_error("unknown fault '%s'", s);
    }
    if (status < 0) arms_fault_error(status);
    return Rf_ScalarInteger(status);
}
