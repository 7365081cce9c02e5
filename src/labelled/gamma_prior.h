/*
 * A gamma prior Gamma(shape, rate), the engines' conjugate building block.
 */
#ifndef CONTAGIUM_LABELLED_GAMMA_PRIOR_H
#define CONTAGIUM_LABELLED_GAMMA_PRIOR_H

#include <cmath>

namespace contagium {
namespace labelled {

struct GammaPrior {
    double shape;
    double rate;

    /* log of the density at x > 0 up to its constant. */
    double log_kernel(double x) const {
        return (shape - 1) * std::log(x) - rate * x;
    }
};

}  // namespace labelled
}  // namespace contagium

#endif
