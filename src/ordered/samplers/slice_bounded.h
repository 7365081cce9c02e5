/*
 * Shrinkage inside a stepped-out slice interval that gives up instead of
 * narrowing for ever, for callers that can report the failure.
 */
#ifndef CONTAGIUM_SLICE_BOUNDED_H
#define CONTAGIUM_SLICE_BOUNDED_H

#include "contagium.h"

/* Candidates rejected before the search gives up. */
#define SLICE_MAX_SHRINKS 1000

/* Draws as steppingOutShrinkage and returns 1, or returns 0 with *x
 * unchanged after SLICE_MAX_SHRINKS narrowings found no point above y. */
int slice_shrink_bounded(double y, double *x, void *data, LogDensityFn f,
                         double L, double R);

#endif
