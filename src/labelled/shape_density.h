/*
 * The log density of the infectious-period shape a given the periods d_j,
 * with the rate theta integrated out against its gamma prior
 * Gamma(rate_prior_shape, rate_prior_rate), and a Gamma(shape_prior_shape,
 * shape_prior_rate) prior on a. Drawing a from it and then theta from its
 * full conditional draws the pair jointly, which mixes far better than
 * alternating the two conditionals (a and theta are strongly correlated).
 *
 * Gamma periods:   (p_s - 1) log a - p_r a - n lgamma(a) + (a - 1) sum log d
 *                  + lgamma(q_s + n a) - (q_s + n a) log(q_r + sum d)
 * Weibull periods: (n + p_s - 1) log a - p_r a + (a - 1) sum log d
 *                  - (q_s + n) log(q_r + sum d^a)
 * (p: shape prior, q: rate prior), each up to a constant.
 */
#ifndef CONTAGIUM_LABELLED_SHAPE_DENSITY_H
#define CONTAGIUM_LABELLED_SHAPE_DENSITY_H

#include <cmath>
#include <vector>

#include "period_distribution.h"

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

class ShapeDensity {
public:
    ShapeDensity(PeriodFamily family, const std::vector<double> &periods,
                 GammaPrior shape_prior, GammaPrior rate_prior);
    /* -infinity outside a > 0. */
    double operator()(double a) const;

private:
    PeriodFamily family_;
    std::vector<double> log_periods_;
    double sum_periods_;
    double sum_log_periods_;
    GammaPrior shape_prior_;
    GammaPrior rate_prior_;
};

}  // namespace labelled
}  // namespace contagium

#endif
