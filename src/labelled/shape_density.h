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
 * (p: shape prior, q: rate prior), each up to a constant. A rate prior
 * stated on the mean period has q_r = b(a) (model_priors.h), adding
 * q_s log b(a); a shape prior stated on the coefficient of variation
 * replaces the gamma kernel of a.
 */
#ifndef CONTAGIUM_LABELLED_SHAPE_DENSITY_H
#define CONTAGIUM_LABELLED_SHAPE_DENSITY_H

#include <cmath>
#include <vector>

#include "gamma_prior.h"
#include "model_priors.h"
#include "period_distribution.h"

namespace contagium {
namespace labelled {

class ShapeDensity {
public:
    ShapeDensity(PeriodFamily family, const std::vector<double> &periods,
                 ShapePrior shape_prior, RatePrior rate_prior);
    /* -infinity outside a > 0. */
    double operator()(double a) const;

private:
    PeriodFamily family_;
    std::vector<double> log_periods_;
    double sum_periods_;
    double sum_log_periods_;
    ShapePrior shape_prior_;
    RatePrior rate_prior_;
};

}  // namespace labelled
}  // namespace contagium

#endif
