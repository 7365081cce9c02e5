/*
 * Moves beta and the period's rate together so that beta times the mean period stays fixed, with a
 * Metropolis test on the log scale. Both points are scored by ridge_log_target() from summary
 * statistics of the history; the shape does not move, so one rate statistic serves both.
 */
#include "ridge_move.h"

#include <cmath>

namespace contagium {
namespace labelled {

double ridge_rate_statistic(const PeriodDistribution &period,
                            const std::vector<double> &periods)
{
    double total = 0;
    for (double d : periods) total += period.rate_statistic(d);
    return total;
}

double ridge_log_target(const RidgeStatistics &history, double beta,
                        const PeriodDistribution &period,
                        const BetaPrior &beta_prior,
                        const RatePrior &rate_prior)
{
    const double n = history.cases;
    const double theta = period.rate;
    // Terms in the shape alone are left out, as they cancel in the move's difference; the closing
    // two logs are the Jacobian of the log scale.
    return (n - 1) * std::log(beta) - beta * history.pressure +
           n * period.rate_shape_per_case() * std::log(theta) -
           theta * history.rate_statistic +
           beta_prior.log_density(beta, mean_period(period)) +
           rate_prior.log_density(period.family, period.shape, theta) +
           std::log(beta) + std::log(theta);
}

bool RidgeMove::operator()(const RidgeStatistics &history, double &beta,
                           PeriodDistribution &period,
                           RandomSource &random) const
{
    // A Weibull mean scales as theta^(-1 / a), so theta must grow by exp(a eps) to offset beta's
    // exp(eps).
    const double kappa =
        period.family == PeriodFamily::weibull ? period.shape : 1.0;
    // With 50 exponential cases this is 50 * (1 + 1) = 100, so eps has standard deviation step_ /
    // 10.
    const double curvature =
        history.cases *
        (1 + period.rate_shape_per_case() * kappa * kappa);
    const double eps = step_ / std::sqrt(curvature) * random.normal();
    const double new_beta = beta * std::exp(eps);
    PeriodDistribution moved = period;
    moved.rate = period.rate * std::exp(kappa * eps);
    if (!(new_beta > 0 && moved.rate > 0) || !std::isfinite(new_beta) ||
        !std::isfinite(moved.rate)) {
        return false;
    }
    const double log_ratio =
        ridge_log_target(history, new_beta, moved, beta_prior_,
                         rate_prior_) -
        ridge_log_target(history, beta, period, beta_prior_, rate_prior_);
    // A NaN ratio fails both tests and is rejected.
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
        return false;
    }
    beta = new_beta;
    period = moved;
    return true;
}

}  // namespace labelled
}  // namespace contagium
