/*
 * Evaluates the log density of a shape value against a fixed set of periods. The constructor
 * reduces the periods to their logs and two sums, so a later call takes constant time for gamma
 * periods and one pass over the logs otherwise.
 */
#include "shape_density.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

ShapeDensity::ShapeDensity(PeriodFamily family,
                           const std::vector<double> &periods,
                           ShapePrior shape_prior, RatePrior rate_prior)
    : family_(family), log_periods_(periods.size()), sum_periods_(0),
      sum_log_periods_(0), shape_prior_(shape_prior), rate_prior_(rate_prior)
{
    for (std::size_t j = 0; j < periods.size(); j++) {
        log_periods_[j] = std::log(periods[j]);
        sum_periods_ += periods[j];
        sum_log_periods_ += log_periods_[j];
    }
}

double ShapeDensity::operator()(double a) const
{
    // The negated test turns NaN away along with zero and negative shapes.
    if (!(a > 0)) return -std::numeric_limits<double>::infinity();
    const double n = static_cast<double>(log_periods_.size());
    const GammaPrior rate_prior = rate_prior_.given_shape(family_, a);
    double value = shape_prior_.log_density(family_, a) +
                   (a - 1) * sum_log_periods_;
    if (rate_prior_.on_mean) value += rate_prior_.log_constant(family_, a);
    if (family_ == PeriodFamily::gamma) {
        double posterior_shape = rate_prior.shape + n * a;
        value += -n * std::lgamma(a) + std::lgamma(posterior_shape) -
                 posterior_shape * std::log(rate_prior.rate + sum_periods_);
    } else {
        double sum_powers = 0;
        // exp(a log d) is d^a without taking the log again: for a = 2 and periods 1 and 3 the sum
        // is 1 + 9 = 10.
        for (double log_d : log_periods_) sum_powers += std::exp(a * log_d);
        value += n * std::log(a) - (rate_prior.shape + n) *
                 std::log(rate_prior.rate + sum_powers);
    }
    return value;
}

}  // namespace labelled
}  // namespace contagium
