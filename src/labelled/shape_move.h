/*
 * A joint move of the period shape, the period rate and every infection
 * time, for gamma and Weibull periods. Given the periods, the shape's
 * full conditional is narrow, and given the shape the periods are; moving
 * one at a time, the chain crawls. This move keeps each period's quantile
 * under the period distribution fixed (the periods' standardised
 * positions), and the mean period fixed, while the shape takes a random
 * walk on the log scale (steps of sd `step` or 4 `step`, at random): all
 * periods stretch or shrink together.
 *
 * In the coordinates (log a, mean m, quantiles u) the quantiles are
 * uniform a priori, so the acceptance ratio is that of the priors on a,
 * theta and beta (which may depend on them through the mean and b(a),
 * see model_priors.h), the infection terms of the likelihood and the Jacobian
 * a |d theta / d m|: (a'/a)^2 for gamma periods (theta = a / m), and
 * (a'/a)^2 theta'/theta for Weibull periods (theta = (Gamma(1 + 1/a) /
 * m)^a). A move leaving a possible history, or the shape domain, is
 * rejected. Each try costs one from-scratch evaluation, O(n log n).
 * Cases whose infection time is known keep it, their period densities
 * entering the ratio; a time leaving its case's window is rejected.
 */
#ifndef CONTAGIUM_LABELLED_SHAPE_MOVE_H
#define CONTAGIUM_LABELLED_SHAPE_MOVE_H

#include <vector>

#include "case_windows.h"
#include "period_distribution.h"
#include "random_source.h"
#include "shape_density.h"
#include "sir_event_index.h"

namespace contagium {
namespace labelled {

struct ShapeDomain {
    double low;
    double high;
};

/* The periods of a distribution moved to another shape and rate with
 * their quantiles fixed. */
std::vector<double> periods_at_same_quantiles(
    const std::vector<double> &periods, const PeriodDistribution &from,
    const PeriodDistribution &to);

/* The rate that gives shape a the mean period of `period`. */
double rate_keeping_mean(const PeriodDistribution &period, double shape);

class ShapeMove {
public:
    ShapeMove(ShapePrior shape_prior, RatePrior rate_prior,
              BetaPrior beta_prior, ShapeDomain domain, double step)
        : shape_prior_(shape_prior), rate_prior_(rate_prior),
          beta_prior_(beta_prior), domain_(domain), step_(step) {}

    /* Tries one move; returns true when it is accepted, in which case
     * `period` and `index` hold the new state. */
    bool operator()(SirEventIndex &index, double beta,
                    PeriodDistribution &period, RandomSource &random,
                    const CaseWindows &windows) const;
    /* The step of log shape (tuned during burn-in, step_adapter.h). */
    void set_step(double step) { step_ = step; }

private:
    ShapePrior shape_prior_;
    RatePrior rate_prior_;
    BetaPrior beta_prior_;
    ShapeDomain domain_;
    double step_;
};

}  // namespace labelled
}  // namespace contagium

#endif
