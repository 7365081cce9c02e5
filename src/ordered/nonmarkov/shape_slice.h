/*
 * One slice-sampling update of the infectious-period shape inside a
 * sampler: level, stepping out, shrinkage; a search that finds no point of
 * the interval above the level ends the call with an R error.
 */
#ifndef CONTAGIUM_SHAPE_SLICE_H
#define CONTAGIUM_SHAPE_SLICE_H

#include "contagium.h"
#include "frame.h"

void shape_slice_update(const SamplerFrame *f, const char *shapeName,
                        double *a, void *record, LogDensityFn density);

#endif
