/*
 * The labelled-history sampler for SIR epidemics. One iteration draws
 * the period shape (gamma and Weibull periods; rate integrated out, see
 * shape_density.h) and then the period rate from their full conditionals,
 * moves infection times by independence proposals with each case's
 * infector drawn beside the times (infector_moves.h) and beta integrated
 * out (beta_marginal.h): every case in turn, or a random choice of a
 * given fraction of the cases, and last draws beta from
 * its gamma full conditional. Gamma and Weibull periods also get a joint
 * move of the shape, the rate and all periods (shape_move.h), and every
 * family a joint move of beta, the rate and all periods (scale_move.h),
 * and moves of beta and the rate along R0 with the times held
 * (ridge_move.h), each iteration. With a prior on R0, beta's prior depends on the mean
 * period: the draw of the shape and rate above becomes a proposal,
 * accepted with the ratio of beta's prior densities (it leaves the
 * posterior under a fixed beta prior invariant and is reversible, so that
 * ratio is all that is missing), and the other moves weigh that density.
 *
 * The state is always a possible history: the start must be one, and
 * every move that would leave one is rejected. With windows on the
 * infection times (a line list's onsets), it also always lies within
 * them: a case's period is proposed from the period distribution
 * restricted to its window (the restriction's constant, the same forward
 * and back, cancels), a known time is never moved, and the joint moves
 * hold known times and reject any other time leaving its window.
 * Removal times known only to a window (a day) are moved too, each
 * proposed uniformly within it and accepted with the ratio of its period
 * density and of the infection terms, beta integrated out; the history is
 * then scored from scratch, O(n log n) a case, and the moves of the
 * infection times sum the infectors out.
 */
#ifndef CONTAGIUM_LABELLED_SIR_SAMPLER_H
#define CONTAGIUM_LABELLED_SIR_SAMPLER_H

#include <cstdint>
#include <vector>

#include "beta_marginal.h"
#include "case_windows.h"
#include "infector_moves.h"
#include "model_priors.h"
#include "period_distribution.h"
#include "random_source.h"
#include "ridge_move.h"
#include "shape_density.h"
#include "scale_move.h"
#include "shape_move.h"
#include "shape_step.h"
#include "step_adapter.h"
#include "sir_event_index.h"

namespace contagium {
namespace labelled {

struct SirPriors {
    BetaPrior beta;
    RatePrior rate;
    ShapePrior shape;  /* not used for exponential periods */
};

struct SirMoveOptions {
    /* Cases moved per iteration, as a fraction of n: 1 moves every case in
     * turn; less moves that many cases chosen at random. */
    double move_fraction;
    /* If false, the infection times stay where they start. */
    bool update_times;
    /* Move the times with each case's infector drawn beside them: a move
     * then costs O(log n) however far the time moves, but a case cannot
     * pass the cases it infected, so a sweep mixes less. Otherwise the
     * infectors are summed out and a move costs time in proportion to
     * the infections it passes. */
    bool infector_moves;
    /* Iterations (the burn-in) during which the steps of the scale and
     * shape moves are tuned (step_adapter.h); fixed from then on. */
    std::int64_t adapt_until = 0;
};

/* From how many cases the moves with infectors win on effective samples
 * per second (bench/infector_moves.R); below it the summed-out moves mix
 * several times better per sweep at a similar cost. */
constexpr int INFECTOR_MOVES_FROM = 3000;

class SirSampler {
public:
    /* Throws std::invalid_argument when the start is not a possible
     * history within the windows. */
    SirSampler(const std::vector<double> &infections,
               const std::vector<double> &removals, double population,
               double beta, PeriodDistribution period, SirPriors priors,
               SirMoveOptions options, CaseWindows windows = CaseWindows(),
               CaseWindows removal_windows = CaseWindows());

    void iterate(RandomSource &random, ShapeStep &shape_step);
    /* Continues a run that had done `done` iterations: the running terms
     * are refreshed on the same iterations as in one longer run. */
    void resume_after(std::int64_t done) { iterations_ = done; }

    double beta() const { return beta_; }
    const PeriodDistribution &period() const { return period_; }
    const SirEventIndex &index() const { return index_; }
    double log_likelihood() const;
    std::int64_t proposals() const { return proposals_; }
    std::int64_t accepted() const { return accepted_; }
    std::int64_t shape_moves_accepted() const { return shape_accepted_; }
    std::int64_t scale_moves_accepted() const { return scale_accepted_; }
    std::int64_t ridge_moves_accepted() const { return ridge_accepted_; }
    /* The log factors of the tuned steps (scale, shape): part of the
     * chain's state, and set from it when a run continues. */
    std::vector<double> steps() const;
    /* Throws std::invalid_argument unless two finite values. */
    void set_steps(const std::vector<double> &steps);

private:
    void update_beta(RandomSource &random);
    bool adapting() const { return iterations_ < options_.adapt_until; }
    /* Beta's prior rate at the current period (a prior on R0). */
    void follow_mean_period();
    void update_period(RandomSource &random, ShapeStep &shape_step);
    void move_times(RandomSource &random);
    void ridge_moves(RandomSource &random);
    void move_case(int c, bool with_infector, RandomSource &random);
    void move_removals(RandomSource &random);
    std::vector<double> periods() const;

    SirEventIndex index_;
    InfectorMoves infector_moves_;
    double beta_;
    PeriodDistribution period_;
    SirPriors priors_;
    BetaMarginal beta_marginal_;
    SirMoveOptions options_;
    ShapeMove shape_move_;
    ScaleMove scale_move_;
    RidgeMove ridge_move_;
    CaseWindows windows_;
    CaseWindows removal_windows_;
    StepAdapter scale_step_;
    StepAdapter shape_step_;
    std::int64_t iterations_ = 0;
    std::int64_t proposals_ = 0;
    std::int64_t accepted_ = 0;
    std::int64_t shape_accepted_ = 0;
    std::int64_t scale_accepted_ = 0;
    std::int64_t ridge_accepted_ = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
