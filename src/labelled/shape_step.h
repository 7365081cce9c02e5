/*
 * One update of the period shape targeting a ShapeDensity. The R boundary
 * implements it with the package's slice-sampling routines; tests may
 * supply their own.
 */
#ifndef CONTAGIUM_LABELLED_SHAPE_STEP_H
#define CONTAGIUM_LABELLED_SHAPE_STEP_H

#include "random_source.h"
#include "shape_density.h"

namespace contagium {
namespace labelled {

class ShapeStep {
public:
    virtual ~ShapeStep() = default;
    /* A new shape from the current one, leaving the density invariant. */
    virtual double operator()(double current, const ShapeDensity &density,
                              RandomSource &random) = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
