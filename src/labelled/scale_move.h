/*
 * A joint move of beta, the period rate and every infection time: all
 * periods are multiplied by one factor s (each keeps its quantile, the
 * rate following: theta / s for exponential and gamma periods, theta s^-a
 * for Weibull ones) and beta is divided by it, so the reproduction number
 * stays put while the time scale of the epidemic changes. Beta and the
 * mean period are strongly tied by the data, which one-at-a-time updates
 * only follow slowly.
 *
 * log s is a normal random walk, a translation of (log beta, log theta):
 * the acceptance ratio is that of the target in those coordinates, the
 * priors and the infection terms at fixed quantiles times beta theta.
 * Each try costs one from-scratch evaluation, O(n log n).
 *
 * Cases whose infection time is known keep it: their periods are then
 * coordinates of their own, and the ratio gains their period densities
 * under the new rate. A time leaving its case's window is rejected.
 */
#ifndef CONTAGIUM_LABELLED_SCALE_MOVE_H
#define CONTAGIUM_LABELLED_SCALE_MOVE_H

#include "case_windows.h"
#include "period_distribution.h"
#include "random_source.h"
#include "shape_density.h"
#include "sir_event_index.h"

namespace contagium {
namespace labelled {

class ScaleMove {
public:
    ScaleMove(BetaPrior beta_prior, RatePrior rate_prior, double step)
        : beta_prior_(beta_prior), rate_prior_(rate_prior), step_(step) {}

    /* Tries one move; returns true when accepted, `index`, `beta` and
     * `period` then holding the new state. */
    bool operator()(SirEventIndex &index, double &beta,
                    PeriodDistribution &period, RandomSource &random,
                    const CaseWindows &windows) const;

    /* The step of log s (tuned during burn-in, step_adapter.h). */
    void set_step(double step) { step_ = step; }

private:
    BetaPrior beta_prior_;
    RatePrior rate_prior_;
    double step_;
};

}  // namespace labelled
}  // namespace contagium

#endif
