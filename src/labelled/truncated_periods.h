/*
 * Period distributions restricted to an interval [low, high] (0 <= low <=
 * high, high possibly infinite): draws by inversion of the distribution
 * function (one uniform each) and the log probability of the interval.
 * A move that proposes a case's period from the restricted distribution
 * keeps its time within the case's window; the probability of the
 * interval is the normalising constant of that proposal.
 */
#ifndef CONTAGIUM_LABELLED_TRUNCATED_PERIODS_H
#define CONTAGIUM_LABELLED_TRUNCATED_PERIODS_H

#include "latent_distribution.h"
#include "period_distribution.h"
#include "random_source.h"

namespace contagium {
namespace labelled {

/* log P(low <= D <= high); -infinity for an interval of probability 0. */
double log_mass_between(const PeriodDistribution &period, double low,
                        double high);
/* D drawn given low <= D <= high (the interval must have probability
 * above 0). */
double draw_between(const PeriodDistribution &period, double low,
                    double high, RandomSource &random);

/* An exponential or gamma latent distribution as the period distribution
 * of the same family, for the two functions above. */
PeriodDistribution as_period(const LatentDistribution &latent);

}  // namespace labelled
}  // namespace contagium

#endif
