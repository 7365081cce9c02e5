/*
 * Evaluates priors stated on R0, the mean period or the coefficient of variation as densities of
 * beta, rate and shape. Each is converted through the period's mean or variation, and the terms
 * that vary with the conditioning parameter are kept, because moves of that parameter compare
 * them.
 */
#include "model_priors.h"

#include <cmath>

namespace contagium {
namespace labelled {

double digamma(double x)
{
    double value = 0;
    // Uses psi(x) = psi(x + 1) - 1/x to reach x >= 6, where the asymptotic series below is
    // accurate; 1.5 takes five steps to 6.5.
    while (x < 6) {
        value -= 1 / x;
        x += 1;
    }
    const double f = 1 / (x * x);
    return value + std::log(x) - 0.5 / x -
           f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 -
           f * (1.0 / 240 - f / 132))));
}

double mean_period(PeriodFamily family, double rate, double shape)
{
    switch (family) {
    case PeriodFamily::exponential: return 1 / rate;
    case PeriodFamily::gamma: return shape / rate;
    default:
        // Weibull survival is exp(-rate * t^k), so the mean is Gamma(1 + 1/k) * rate^(-1/k); rate
        // 0.25 and shape 2 give about 1.77.
        return std::exp(std::lgamma(1 + 1 / shape) - std::log(rate) / shape);
    }
}

double mean_period(const PeriodDistribution &period)
{
    return mean_period(period.family, period.rate, period.shape);
}

namespace {
/* log(1 + cv^2) of a Weibull period. */
double weibull_log_cv2p1(double k)
{
    // The rate cancels, leaving a function of the shape alone; k = 1 gives log 2, hence a
    // coefficient of variation of 1.
    return std::lgamma(1 + 2 / k) - 2 * std::lgamma(1 + 1 / k);
}
}

double period_cv(PeriodFamily family, double shape)
{
    if (family == PeriodFamily::weibull) {
        // expm1 keeps precision at large shapes, where the logarithm is close to 0.
        return std::sqrt(std::expm1(weibull_log_cv2p1(shape)));
    }
    return 1 / std::sqrt(shape);
}

double log_cv_jacobian(PeriodFamily family, double k)
{
    if (family == PeriodFamily::weibull) {
        /* cv^2 + 1 = exp(g(k)), g'(k) = 2 / k^2 (psi(1 + 1/k) -
         * psi(1 + 2/k)) < 0, d cv / d k = exp(g) g' / (2 cv). */
        const double g = weibull_log_cv2p1(k);
        // This is -g'(k), positive so that its logarithm exists.
        const double slope = 2 / (k * k) *
                             (digamma(1 + 2 / k) - digamma(1 + 1 / k));
        return g + std::log(slope) - std::log(2 * period_cv(family, k));
    }
    return -1.5 * std::log(k) - std::log(2.0);
}

double BetaPrior::log_density(double beta, double mean) const
{
    const GammaPrior prior = given_mean(mean);
    double value = prior.log_kernel(beta);
    // On R0 the gamma rate varies with the mean, so its normalising term a log b cannot be dropped
    // as a constant.
    if (on_r0) value += prior.shape * std::log(prior.rate);
    return value;
}

GammaPrior RatePrior::given_shape(PeriodFamily family, double k) const
{
    if (!on_mean) return GammaPrior{shape, rate};
    switch (family) {
    case PeriodFamily::exponential: return GammaPrior{shape, rate};
    case PeriodFamily::gamma: return GammaPrior{shape, rate / k};
    default:
        // Worked in logs: s = 10 and k = 2 give (10 / 0.886)^2, about 127.
        return GammaPrior{shape,
                          std::exp(k * (std::log(rate) -
                                        std::lgamma(1 + 1 / k)))};
    }
}

double RatePrior::log_constant(PeriodFamily family, double k) const
{
    if (!on_mean) return 0;
    return shape * std::log(given_shape(family, k).rate);
}

double RatePrior::log_density(PeriodFamily family, double k, double x) const
{
    return given_shape(family, k).log_kernel(x) + log_constant(family, k);
}

double ShapePrior::log_density(PeriodFamily family, double k) const
{
    if (kind == Kind::gamma_shape) {
        return GammaPrior{first, second}.log_kernel(k);
    }
    const double log_cv = std::log(period_cv(family, k));
    const double z = (log_cv - first) / second;
    // The first -log_cv is the lognormal's 1/cv factor; the Jacobian then turns the density of cv
    // into one of k.
    return -log_cv - 0.5 * z * z + log_cv_jacobian(family, k);
}

}  // namespace labelled
}  // namespace contagium
