#include "latent_distribution.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

double LatentDistribution::log_density(double l) const
{
    const double impossible = -std::numeric_limits<double>::infinity();
    if (!(l > 0)) return impossible;
    switch (family) {
    case LatentFamily::exponential:
        return std::log(rate) - rate * l;
    case LatentFamily::gamma:
        return shape * std::log(rate) + (shape - 1) * std::log(l) -
               rate * l - std::lgamma(shape);
    case LatentFamily::fixed:
        /* Infection times are onsets minus the length, so rounding may
         * separate them from it by a few ulps. */
        return std::fabs(l - length) <= 1e-9 * std::fmax(1.0, length)
                   ? 0.0 : impossible;
    }
    return impossible;
}

double LatentDistribution::draw(RandomSource &random) const
{
    switch (family) {
    case LatentFamily::exponential:
        return random.exponential() / rate;
    case LatentFamily::gamma:
        return random.gamma(shape, rate);
    case LatentFamily::fixed:
        return length;
    }
    return length;
}

}  // namespace labelled
}  // namespace contagium
