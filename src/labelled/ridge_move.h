/*
 * A move of beta and the infectious period's rate along the line that
 * keeps R0 = beta S m (m the mean infectious period) where it is, with
 * every time held. log beta takes a normal step eps and the rate follows
 * so that m shrinks by exp(-eps): theta e^eps for exponential and gamma
 * periods, theta e^(a eps) for Weibull ones (m = Gamma(1 + 1/a)
 * theta^(-1/a)).
 *
 * In (log beta, log theta) the map is a translation, symmetric in eps,
 * so the acceptance ratio is the target's there: the infection terms
 * beta^(n-1) exp(-beta P), the removal times' dependence on the rate
 * theta^(n c) exp(-theta T) (c = a for gamma periods, else 1; T the sum
 * of the periods, of their a-th powers for Weibull ones), the priors of
 * beta (which with a prior on R0 depends on m) and of the rate, and the
 * Jacobian beta theta of the log coordinates.
 *
 * The updates of beta and of the rate, each given the other, follow the
 * ridge only in steps as wide as the other's conditional: with few cases,
 * where the prior on R0 ties the two, that is a crawl. A try costs O(1)
 * given the history's statistics.
 */
#ifndef CONTAGIUM_LABELLED_RIDGE_MOVE_H
#define CONTAGIUM_LABELLED_RIDGE_MOVE_H

#include <vector>

#include "model_priors.h"
#include "period_distribution.h"
#include "random_source.h"

namespace contagium {
namespace labelled {

/* The step the samplers use (about 2.4 conditional standard deviations,
 * the random walk's usual optimum) and their tries per iteration: each
 * costs O(1) once the periods' statistic is taken, so a few are nearly
 * free. */
constexpr double RIDGE_STEP = 2.4;
constexpr int RIDGE_TRIES = 3;

/* What the move reads from the history: the number of cases, the
 * infection pressure and the rate's statistic T above. */
struct RidgeStatistics {
    int cases;
    double pressure;
    double rate_statistic;
};

/* T of a list of infectious periods. */
double ridge_rate_statistic(const PeriodDistribution &period,
                            const std::vector<double> &periods);

/* The log target in (log beta, log theta) along the move, up to a
 * constant that does not depend on beta and the rate. */
double ridge_log_target(const RidgeStatistics &history, double beta,
                        const PeriodDistribution &period,
                        const BetaPrior &beta_prior,
                        const RatePrior &rate_prior);

class RidgeMove {
public:
    /* eps has standard deviation step / sqrt(n (1 + c kappa^2)), kappa
     * the power of the rate's step: the data's curvature of the target
     * along the line, so that one step fits every outbreak size. */
    RidgeMove(BetaPrior beta_prior, RatePrior rate_prior, double step)
        : beta_prior_(beta_prior), rate_prior_(rate_prior), step_(step) {}

    /* Tries one move; returns true when it is accepted, `beta` and
     * `period` then holding the new state. */
    bool operator()(const RidgeStatistics &history, double &beta,
                    PeriodDistribution &period, RandomSource &random) const;

private:
    BetaPrior beta_prior_;
    RatePrior rate_prior_;
    double step_;
};

}  // namespace labelled
}  // namespace contagium

#endif
