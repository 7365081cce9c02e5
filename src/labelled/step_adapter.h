/*
 * The step of a random-walk move of the whole history, tuned during
 * burn-in only: a factor f multiplies the move's own steps, and after each
 * try log f moves by (accepted - target) times a gain that falls as
 * k^-0.6, so that about `target` of the tries come to be accepted. Once
 * burn-in ends the factor is frozen, and the kept chain is a Markov chain
 * with a fixed kernel; the factor is part of the chain's state, so a run
 * continued later goes on with it.
 *
 * The posterior of the time scale, the latent share and the shapes
 * narrows as 1 / sqrt(n) with the number of cases, so the factor starts
 * at sqrt(SMALL_OUTBREAK / n) (at most 1): the steps suit small outbreaks
 * as they are and large ones from the first sweep. It stays within
 * [MIN_FACTOR, its upper bound].
 */
#ifndef CONTAGIUM_LABELLED_STEP_ADAPTER_H
#define CONTAGIUM_LABELLED_STEP_ADAPTER_H

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace contagium {
namespace labelled {

class StepAdapter {
public:
    /* The outbreak size the moves' own steps were set for. */
    static constexpr double SMALL_OUTBREAK = 200;
    static constexpr double MIN_FACTOR = 1e-4;

    /* cases: n; target: the acceptance rate sought; max_factor: the
     * largest factor (1 where the move's steps already include long
     * ones). */
    StepAdapter(int cases, double target, double max_factor)
        : target_(target), log_max_(std::log(max_factor)),
          log_factor_(std::min(
              0.0, 0.5 * std::log(SMALL_OUTBREAK / std::max(cases, 1)))) {
        log_factor_ = clamped(log_factor_);
    }

    double factor() const { return std::exp(log_factor_); }
    double log_factor() const { return log_factor_; }
    /* A factor carried over from an earlier run. */
    void set_log_factor(double value) { log_factor_ = clamped(value); }

    /* After a try during burn-in. */
    void update(bool accepted) {
        tries_++;
        const double gain =
            1 / std::pow(static_cast<double>(tries_) + 10, 0.6);
        log_factor_ = clamped(log_factor_ +
                              gain * ((accepted ? 1.0 : 0.0) - target_));
    }

private:
    double clamped(double value) const {
        return std::min(std::max(value, std::log(MIN_FACTOR)), log_max_);
    }

    double target_;
    double log_max_;
    double log_factor_;
    std::int64_t tries_ = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
