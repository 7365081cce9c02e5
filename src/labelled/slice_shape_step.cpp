/*
 * Draws a new shape by slice sampling: it sets a level under the log density at the current value,
 * widens an interval around that value, then draws in it until a point clears the level. Only
 * differences of the log density matter, so a constant left out of it cancels.
 */
#include "slice_shape_step.h"

#include <algorithm>
#include <cmath>

namespace contagium {
namespace labelled {

namespace {
const double STEP_WIDTH = 1.0;
/* Widths the interval may reach, the first one included. */
const int MAX_STEPS = 10;
const double DOMAIN_LOW = 0.01;
const double DOMAIN_HIGH = 100.0;
const int MAX_SHRINKS = 1000;
}

double SliceShapeStep::operator()(double current, const ShapeDensity &density,
                                  RandomSource &random)
{
    const double y = density(current) - random.exponential();

    double low = current - STEP_WIDTH * random.uniform();
    double high = low + STEP_WIDTH;
    low = std::max(low, DOMAIN_LOW);
    high = std::min(high, DOMAIN_HIGH);
    /* A random split of the steps keeps the move reversible. */
    int left = static_cast<int>(std::floor(MAX_STEPS * random.uniform()));
    int right = (MAX_STEPS - 1) - left;
    // At the edge of the domain the clip holds low in place and the remaining steps run out.
    while (left > 0 && y < density(low)) {
        low = std::max(low - STEP_WIDTH, DOMAIN_LOW);
        left--;
    }
    while (right > 0 && y < density(high)) {
        high = std::min(high + STEP_WIDTH, DOMAIN_HIGH);
        right--;
    }

    double candidate = low + random.uniform() * (high - low);
    int shrinks = 0;
    while (density(candidate) <= y) {
        if (++shrinks > MAX_SHRINKS) return current;
        candidate = low + random.uniform() * (high - low);
        // The end on the candidate's side moves, so the current value stays inside the interval.
        if (candidate < current) low = candidate; else high = candidate;
    }
    return candidate;
}

}  // namespace labelled
}  // namespace contagium
