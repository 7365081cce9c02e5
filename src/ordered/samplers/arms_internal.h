/*
 * Internals of adaptive rejection Metropolis sampling: the envelope records
 * and the steps that build, refine and sample it. Only arms.cpp,
 * arms_envelope.cpp and the test hook see these; the public entry points
 * are arms() and arms_simple() in contagium.h.
 */
#ifndef CONTAGIUM_ARMS_INTERNAL_H
#define CONTAGIUM_ARMS_INTERNAL_H

#include "contagium.h"

/* One point of the envelope: an evaluated point of the log density, a
 * vertex where two chords meet, or one of the two bound points. */
struct ArmsPoint {
    double x;
    double height;    /* log density, or the envelope's log height */
    double scaledExp; /* exp(height - maxHeight + 50), 0 far below */
    double cumArea;   /* scaled envelope area from the lower bound to x */
    int evaluated;
    ArmsPoint *left;
    ArmsPoint *right;
};

struct ArmsEnvelope {
    int pointCount;
    int capacity;
    int *evalCounter;
    double maxHeight;
    ArmsPoint *points;
    double *convexity;
};

struct ArmsMetropolisState {
    int enabled;
    double previousX;
    double previousHeight;
};

/* The callback and its data travel together to every step that evaluates
 * the density, so that every evaluation is counted. */
struct ArmsDensity {
    LogDensityFn logDensity;
    void *densityData;
};

/* Optional record of what a call did, for the test hook; arms() passes
 * none. pointCounts[0] receives pointCount once the initial envelope is
 * built and pointCounts[t] its value after trial t, while t < maxTrials. */
struct ArmsTrace {
    int trials;
    int squeezeAccepts;
    int nudges;
    int metropolisStays;
    int maxTrials;
    int *pointCounts;
};

/* Step outcomes. ARMS_VIOLATION is reported to the caller as 2000; the
 * ARMS_FAULT_* codes are broken envelope invariants, which no valid input
 * reaches: arms() releases its storage and raises an R error for them. */
enum {
    ARMS_OK = 0,
    ARMS_VIOLATION = 2000,
    ARMS_FAULT_INTEGRATE = -1,
    ARMS_FAULT_QUANTILE = -2,
    ARMS_FAULT_INSERT = -10,
    ARMS_FAULT_VERTEX_EVALUATED = -30,
    ARMS_FAULT_VERTEX_NO_GRADIENT = -31,
    ARMS_FAULT_VERTEX_OUTSIDE = -32
};

enum { ARMS_REJECTED = 0, ARMS_ACCEPTED = 1 };

double arms_scaled(const ArmsEnvelope *env, double y);
double arms_unscaled(const ArmsEnvelope *env, double v);
double arms_evaluate(const ArmsDensity *density, ArmsEnvelope *env, double x);

int arms_vertex(ArmsPoint *q, ArmsEnvelope *env,
                const ArmsMetropolisState *metropolis);
int arms_integrate(ArmsEnvelope *env);
int arms_quantile(ArmsEnvelope *env, ArmsPoint *trial, double p);
int arms_insert(ArmsEnvelope *env, ArmsPoint *trial,
                const ArmsDensity *density,
                const ArmsMetropolisState *metropolis, ArmsTrace *trace);

/* arms() with an optional trace. */
int arms_run(double *initialX, int initialCount, double *lowerBound,
             double *upperBound, LogDensityFn logDensity, void *densityData,
             double *convexity, int capacity, int useMetropolis,
             double *previousX, double *samples, int sampleCount,
             double *centilePercents, double *centiles, int centileCount,
             int *evalCount, ArmsTrace *trace);

/* Raises the R error that names a broken invariant (an ARMS_FAULT_* code).
 * The caller has released its storage. */
[[noreturn]] void arms_fault_error(int fault);

#endif
