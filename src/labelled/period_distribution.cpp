/*
 * Evaluates, sums and samples the period distributions, the family choosing the formula.
 * rate_statistic() and rate_shape_per_case() give what one period contributes to the rate's gamma
 * full conditional, and log_density_sum() builds on the former, so that the rate multiplies a
 * single sum in each family.
 */
#include "period_distribution.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

double PeriodDistribution::log_density(double d) const
{
    // The negated comparison also turns away a NaN, which a test for d <= 0 would let through.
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
    // With rate 2 and shape 2, an exponential draw of 8 gives the period (8 / 2)^(1/2) = 2.
    case PeriodFamily::weibull:
        /* theta d^a is exponential with rate 1. */
        return std::pow(random.exponential() / rate, 1 / shape);
    }
    return 0;
}

double PeriodDistribution::log_density_sum(const std::vector<double> &d) const
{
    const double n = static_cast<double>(d.size());
    double sum = 0, sum_log = 0;
    for (double dj : d) {
        // One impossible period makes the whole sum -infinity, whatever the others are.
        if (!(dj > 0)) return -std::numeric_limits<double>::infinity();
        sum += rate_statistic(dj);
        // The exponential density has no log d term, so the logarithm is saved.
        if (family != PeriodFamily::exponential) sum_log += std::log(dj);
    }
    switch (family) {
    case PeriodFamily::exponential:
        return n * std::log(rate) - rate * sum;
    case PeriodFamily::gamma:
        return n * (shape * std::log(rate) - std::lgamma(shape)) +
               (shape - 1) * sum_log - rate * sum;
    case PeriodFamily::weibull:
        return n * (std::log(shape) + std::log(rate)) + (shape - 1) * sum_log -
               rate * sum;
    }
    return -std::numeric_limits<double>::infinity();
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
