/*
 * The labelled SIR sampler for an outbreak observed until T, before it
 * has ended. Besides the removed cases' infection times the state holds
 * the cases infected and not yet removed at T: how many (m) and their
 * infection times. The event index holds all n + m cases, an unremoved
 * one with its removal at T: the index's pressure then ends at T and its
 * counts are those of the history seen until T (after the last removal
 * with m = 0 no one is infectious, so nothing is lost).
 *
 * One iteration draws the period's parameters (random-walk moves on the
 * log scale, with the exponential and Weibull rates drawn from their full
 * conditionals), moves every removed case's infection time by an
 * independence proposal of its period, every unremoved case's by one of
 * its elapsed period drawn from q (unremoved_periods.h), proposes some
 * additions and deletions of unremoved cases, and draws beta from its
 * gamma full conditional.
 *
 * Reversible jump, with m's moves chosen add or delete with probability
 * 1/2 each: an addition draws e from q and puts the new infection at
 * T - e; a deletion picks one of the m unremoved cases uniformly; both
 * are evaluated in place (ongoing_event_index.h). The state's density
 * over the set of unremoved times is
 * (N - n)! / (N - n - m)! times the likelihood without its binomial, so
 * an addition from m is accepted with
 *   (N - n - m) / (m + 1) * L' / L / q(e)
 *     = (N - n - m) / (m + 1) * beta * mean * (count ratio) * exp(-beta dP),
 * S(e) cancelling against q(e), and a deletion with the inverse of the
 * same expression for the state without the deleted case.
 */
#ifndef CONTAGIUM_LABELLED_ONGOING_SIR_SAMPLER_H
#define CONTAGIUM_LABELLED_ONGOING_SIR_SAMPLER_H

#include <cstdint>
#include <vector>

#include "random_source.h"
#include "shape_step.h"
#include "ongoing_event_index.h"
#include "sir_sampler.h"
#include "unremoved_periods.h"

namespace contagium {
namespace labelled {

struct OngoingMoveOptions {
    bool update_times;
    /* Additions and deletions proposed per iteration: one, plus this
     * fraction of the removed cases n. */
    double jump_fraction;
};

class OngoingSirSampler {
public:
    /* Throws std::invalid_argument when the start is not a possible
     * history seen until `until`. */
    OngoingSirSampler(const std::vector<double> &infections,
                      const std::vector<double> &removals,
                      const std::vector<double> &unremoved, double until,
                      double population, double beta,
                      PeriodDistribution period, SirPriors priors,
                      OngoingMoveOptions options);

    void iterate(RandomSource &random, ShapeStep &shape_step);
    void resume_after(std::int64_t done) { iterations_ = done; }

    double beta() const { return beta_; }
    const PeriodDistribution &period() const { return period_; }
    int removed() const { return removed_; }
    int unremoved() const { return index_.cases() - removed_; }
    double until() const { return until_; }
    /* Case c < removed(): a removed case; then the unremoved ones. */
    double infection_time(int c) const { return index_.infection_time(c); }
    std::vector<double> unremoved_times() const;
    double log_likelihood() const;
    std::int64_t time_proposals() const { return time_proposals_; }
    std::int64_t time_accepted() const { return time_accepted_; }
    std::int64_t jump_proposals() const { return jump_proposals_; }
    std::int64_t jump_accepted() const { return jump_accepted_; }

private:
    double log_target_period(const PeriodDistribution &period) const;
    void update_period(RandomSource &random);
    /* `current` is the target at the current parameters, kept up to
     * date. */
    void propose_period(const PeriodDistribution &proposal,
                        double log_jacobian, double &current,
                        RandomSource &random);
    void move_time(int c, RandomSource &random);
    void jump(RandomSource &random);
    /* log of (N - n - m) / (m + 1) * beta * mean for an addition from m */
    double log_addition_factor(int m) const;
    GammaPrior beta_prior() const;

    double until_;
    double population_;
    int removed_;
    OngoingEventIndex index_;
    double beta_;
    PeriodDistribution period_;
    SirPriors priors_;
    OngoingMoveOptions options_;
    std::int64_t iterations_ = 0;
    std::int64_t time_proposals_ = 0;
    std::int64_t time_accepted_ = 0;
    std::int64_t jump_proposals_ = 0;
    std::int64_t jump_accepted_ = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
