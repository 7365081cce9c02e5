#include "period_distribution.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

double PeriodDistribution::log_density(double d) const
{
    if (!(d > 0)) return -std::numeric_limits<double>::infinity();
    switch (family) {
    case PeriodFamily::exponential:
        return std::log(rate) - rate * d;
    case PeriodFamily::gamma:
        return shape * std::log(rate) + (shape - 1) * std::log(d) -
               rate * d - std::lgamma(shape);
    case PeriodFamily::weibull:
        return std::log(shape) + std::log(rate) +
               (shape - 1) * std::log(d) - rate * std::pow(d, shape);
    }
    return -std::numeric_limits<double>::infinity();
}

double PeriodDistribution::draw(RandomSource &random) const
{
    switch (family) {
    case PeriodFamily::exponential:
        return random.exponential() / rate;
    case PeriodFamily::gamma:
        return random.gamma(shape, rate);
    case PeriodFamily::weibull:
        /* theta d^a is exponential with rate 1. */
        return std::pow(random.exponential() / rate, 1 / shape);
    }
    return 0;
}

double PeriodDistribution::rate_statistic(double d) const
{
    return family == PeriodFamily::weibull ? std::pow(d, shape) : d;
}

double PeriodDistribution::rate_shape_per_case() const
{
    return family == PeriodFamily::gamma ? shape : 1.0;
}

}  // namespace labelled
}  // namespace contagium
