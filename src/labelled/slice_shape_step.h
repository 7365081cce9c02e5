/*
 * The shape update of the labelled samplers: slice sampling (Neal 2003)
 * with stepping out and shrinkage on [0.01, 100], every uniform drawn from
 * the RandomSource it is given.
 *
 * The level is f(x) - E, E exponential. The interval of width 1 is placed
 * at random around x, clipped to the domain, and stepped out by up to 9
 * widths, split at random between its two ends, while the density at the
 * end is above the level. Candidates are then drawn uniformly in it; the
 * first rejected one leaves the interval as it was, later ones narrow it
 * towards x as they are drawn. A level that no point clears would narrow
 * it for ever: after 1000 candidates the shape stays where it was.
 */
#ifndef CONTAGIUM_LABELLED_SLICE_SHAPE_STEP_H
#define CONTAGIUM_LABELLED_SLICE_SHAPE_STEP_H

#include "random_source.h"
#include "shape_density.h"
#include "shape_step.h"

namespace contagium {
namespace labelled {

class SliceShapeStep : public ShapeStep {
public:
    double operator()(double current, const ShapeDensity &density,
                      RandomSource &random) override;
};

}  // namespace labelled
}  // namespace contagium

#endif
