/*
 * Draws the infectious period's parameters and the layers' infection rates, and supplies the log
 * posterior and rescaling for joint scale moves. Period and rates are coupled through the mean
 * period: a prior on a reproduction number turns into a prior on beta that depends on that mean,
 * so the period draw weighs it and the rate draw takes the mean as an argument. Both draws update
 * their arguments in place, and the per-layer vectors share one index.
 */
#include "layer_rates.h"

#include <cmath>

#include "shape_density.h"

namespace contagium {
namespace labelled {

void draw_layered_period(PeriodDistribution &period,
                         const std::vector<double> &d,
                         const ShapePrior &shape_prior,
                         const RatePrior &rate_prior,
                         const std::vector<BetaPrior> &beta_priors,
                         const std::vector<double> &beta,
                         RandomSource &random, ShapeStep &shape_step)
{
    const PeriodDistribution before = period;
    if (period.family != PeriodFamily::exponential) {
        ShapeDensity density(period.family, d, shape_prior, rate_prior);
        period.shape = shape_step(period.shape, density, random);
    }
    // The shape is already updated here, so the statistic and the rate's prior must be computed
    // after the shape step to match it.
    double statistic = 0;
    for (double dj : d) statistic += period.rate_statistic(dj);
    const double n = static_cast<double>(d.size());
    const GammaPrior prior = rate_prior.given_shape(period.family,
                                                    period.shape);
    period.rate = random.gamma(prior.shape + n * period.rate_shape_per_case(),
                               prior.rate + statistic);
    // Priors stated on beta itself do not involve the mean period and would cancel, so they are
    // skipped.
    double log_ratio = 0;
    bool tied = false;
    for (std::size_t l = 0; l < beta.size(); l++) {
        if (!beta_priors[l].on_r0) continue;
        tied = true;
        log_ratio += beta_priors[l].log_density(beta[l], mean_period(period)) -
                     beta_priors[l].log_density(beta[l], mean_period(before));
    }
    // A rejection restores shape and rate together; a NaN ratio fails both comparisons and also
    // rejects.
    if (tied && !(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
        period = before;
    }
}

void draw_layer_rates(std::vector<double> &beta,
                      const std::vector<BetaPrior> &priors,
                      double mean_period_now,
                      const std::vector<double> &caused,
                      const std::vector<double> &pressure,
                      RandomSource &random)
{
    for (std::size_t l = 0; l < beta.size(); l++) {
        // With Gamma(2, 1) on R0, 100 susceptibles and mean 4, the prior is Gamma(2, 400); 3
        // infections caused and pressure 50 give Gamma(5, 450).
        const GammaPrior prior = priors[l].given_mean(mean_period_now);
        beta[l] = random.gamma(prior.shape + caused[l],
                               prior.rate + pressure[l]);
    }
}

double layered_log_posterior(const GroupedTerms &terms,
                             const std::vector<double> &beta,
                             const PeriodDistribution &period,
                             const std::vector<double> &d,
                             const std::vector<BetaPrior> &beta_priors,
                             const RatePrior &rate_prior)
{
    // The shape's prior is left out, so values are comparable only between states with the same
    // shape.
    const double mean = mean_period(period);
    double value = grouped_infection_loglik(terms, beta) +
                   period.log_density_sum(d) +
                   rate_prior.log_density(period.family, period.shape,
                                          period.rate);
    for (std::size_t l = 0; l < beta.size(); l++) {
        value += beta_priors[l].log_density(beta[l], mean);
    }
    return value;
}

ScaledRates scaled_rates(const PeriodDistribution &period,
                         const std::vector<double> &beta, int cases,
                         double e)
{
    const double s = std::exp(e);
    const double k =
        period.family == PeriodFamily::weibull ? period.shape : 1.0;
    ScaledRates out{period, beta, 0};
    // Dividing by s^k keeps rate * d^k unchanged: at s = 2, k = 2, rate 0.5 becomes 0.125, and a
    // period of 3 becomes 6, giving 4.5 both times.
    out.period.rate = period.rate / std::pow(s, k);
    for (double &b : out.beta) b /= s;
    out.log_jacobian = (cases - k - static_cast<double>(beta.size())) * e;
    return out;
}

}  // namespace labelled
}  // namespace contagium
