/*
 * Evaluates log densities of a period distribution's shape, for use by a sampler that needs them
 * only up to a constant. period_sums() runs first, and its result serves repeated evaluations
 * while the periods stay the same.
 */
#include "seir_conditionals.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

namespace {

// The prior's normalising constant is left out, as it does not depend on x.
double log_gamma_prior(double x, const GammaPrior& prior)
{
    return (prior.shape - 1) * std::log(x) - prior.rate * x;
}

}  // namespace

PeriodSums period_sums(const std::vector<double>& periods)
{
    PeriodSums sums;
    for (double d : periods) {
        sums.count += 1;
        sums.sum += d;
        // A zero period would make this sum minus infinity.
        sums.sum_log += std::log(d);
    }
    return sums;
}

double gamma_shape_log_density(double k, const PeriodSums& sums, double rate,
                               const GammaPrior& prior)
{
    // A shape of zero or below, or NaN, gets zero density before any logarithm is taken.
    if (!(k > 0)) return -std::numeric_limits<double>::infinity();
    return sums.count * (k * std::log(rate) - std::lgamma(k)) +
           (k - 1) * sums.sum_log + log_gamma_prior(k, prior);
}

double weibull_shape_log_density(double a, const std::vector<double>& periods,
                                 const PeriodSums& sums, double theta,
                                 const GammaPrior& prior)
{
    if (!(a > 0)) return -std::numeric_limits<double>::infinity();
    double powers = 0;
    // This sum depends on a, so each evaluation walks all the periods, unlike the gamma case.
    for (double d : periods) powers += std::pow(d, a);
    return sums.count * std::log(a) + (a - 1) * sums.sum_log -
           theta * powers + log_gamma_prior(a, prior);
}

}  // namespace labelled
}  // namespace contagium
