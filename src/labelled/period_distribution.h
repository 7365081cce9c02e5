/*
 * Infectious-period distributions of the SIR model: exponential with rate
 * theta, gamma with shape a and rate theta, Weibull with survival
 * exp(-theta d^a). Plain mathematics, callable with plain numbers.
 */
#ifndef CONTAGIUM_LABELLED_PERIOD_DISTRIBUTION_H
#define CONTAGIUM_LABELLED_PERIOD_DISTRIBUTION_H

#include <vector>

#include "random_source.h"

namespace contagium {
namespace labelled {

enum class PeriodFamily { exponential = 0, gamma = 1, weibull = 2 };

struct PeriodDistribution {
    PeriodFamily family;
    double rate;   /* theta (gamma for exponential periods) */
    double shape;  /* a; 1 for exponential periods */

    /* Log density at d > 0; -infinity for d <= 0. */
    double log_density(double d) const;
    /* The sum of log_density over the periods d, its constants computed
     * once. */
    double log_density_sum(const std::vector<double> &d) const;
    /* One period drawn from the distribution. */
    double draw(RandomSource &random) const;
    /* The statistic of the rate's gamma full conditional: d (exponential,
     * gamma) or d^a (Weibull). */
    double rate_statistic(double d) const;
    /* How many units of the rate's prior shape one period adds: 1, or a
     * for gamma periods. */
    double rate_shape_per_case() const;
};

}  // namespace labelled
}  // namespace contagium

#endif
