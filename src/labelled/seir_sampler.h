/*
 * The labelled-history sampler for SEIR epidemics. One iteration
 *   - tries the scale moves below and, with exponential latent and
 *     infectious periods and both rates estimated, trade moves;
 *   - when the latent distribution is estimated: its shape (gamma latent
 *     periods; rate integrated out, see shape_density.h) and then its rate
 *     from Gamma(a + n k, b + sum L_j), k = 1 for exponential periods;
 *   - the infectious period's shape (gamma, Weibull) and rate, as in SIR;
 *   - then, for every case in turn (or a random choice of a fraction of
 *     them), a joint move and, unless the latent period is fixed, a
 *     latent move, both with beta integrated out (beta_marginal.h);
 *   - a move that may change the index case (index_case_move.h), beta
 *     integrated out;
 *   - moves of beta and the infectious rate along R0, the times held
 *     (ridge_move.h), after the infectious period's update;
 *   - last draws beta from Gamma(a + n - 1, b + P).
 * The joint move is an independence proposal of both periods from their
 * current distributions, L' ~ f_L and D' ~ f_I, onset M' = R - D' and
 * infection I' = M' - L'. Its density f_L(L') f_I(D') cancels the case's
 * own period terms, so it is accepted with the ratio of the rest: the
 * counts' and, beta integrated out, ((b + P) / (b + P'))^(a + n - 1). The latent move keeps the
 * onset (and so the infectious period) and proposes L' ~ f_L, I' = M - L':
 * f_L cancels again, f_I(R - M) does not change, and the same ratio
 * decides. A proposal that leaves an infection after the earliest without
 * an infectious case has likelihood zero and is rejected.
 *
 * Those moves change one case at a time while the rates follow the
 * periods, and the data leave a long ridge: latent time traded against
 * infectious time, and short infectious periods against a large beta
 * (R0 stays). Scale moves cross it: one try each of latent, split and
 * windows per iteration (of infectious alone when the latent period is
 * fixed; then four tries with smaller steps), with s = exp(sigma Z), Z
 * standard normal and sigma drawn from a few step sizes, times a factor
 * of each kind tuned during burn-in (step_adapter.h):
 *   latent:     L' = s L with every onset kept (I' = M - L');
 *   infectious: D' = s D with every latent period kept (M' = R - D',
 *               I' = M' - L);
 *   split:      L' = s L with every infection kept (M' = I + L',
 *               D' = R - M');
 *   windows:    (instead of `infectious` unless the latent period is
 *               fixed) D' = s D, and each infection but the index case's
 *               keeps its place in the infectious window of an infector
 *               chosen at random among the c_j cases infectious just
 *               before it: I' = R_i - s (R_i - I). Short infectious
 *               periods with a large beta (the same R0) are then reached
 *               without leaving infections outside every window. The
 *               chances 1 / c_j of choosing the infectors, forward and
 *               back, cancel the ratio of the counts.
 * The rates follow, each multiplied by the ratio of its statistic: an
 * estimated latent rate by sum L / sum L', the infectious rate (theta)
 * by sum D / sum D' (sum D^a / sum D'^a), beta by P / P'. Each map is its
 * own inverse with s -> 1 / s, so with Z symmetric the move is accepted
 * with the posterior ratio times the Jacobian: s for every time the map
 * scales (n onsets or infections; the window move both, s^(2n - 1)), and
 * the ratio of each statistic whose rate follows. Each try scores the
 * proposed history in one pass over its events, sorted from the current
 * order (SeirEventIndex::candidate), and an accepted one becomes the
 * index as scored.
 *
 * With exponential latent and infectious periods, both rates estimated,
 * a trade move walks along the ridge itself: with every infection and
 * removal kept, the mean time from infection to removal, 1/delta +
 * 1/gamma, stays and its latent share u moves, logit u' = logit u +
 * sigma Z; each case's latent period l (of t = l + d) is carried to the
 * same quantile of its distribution given t under the new rates (see
 * period_split.h), and beta follows the pressure. The quantile map turns
 * the ratio of the cases' period densities, times its Jacobian, into the
 * ratio of the hypoexponential densities of the t's; the coordinates
 * (mean, logit u) add delta' gamma' / (delta gamma), and beta P / P'
 * adds P / P' as in the scale moves.
 *
 * Priors stated on R0, the mean periods or the coefficients of variation
 * (model_priors.h) enter every ratio above through their densities; with
 * a prior on R0 the draw of the infectious shape and rate is a proposal
 * accepted with the ratio of beta's prior densities, as in SIR.
 *
 * The state is always a possible history: the start must be one, and
 * every move that would leave one is rejected.
 *
 * Windows on the onsets and the infections (what a line list says beyond
 * the removals) restrict the support: the state always lies within them.
 * The joint and index-case moves then draw the infectious period from its
 * distribution restricted to the onset's window and the latent period
 * from its distribution restricted to what the infection's window leaves
 * at that onset; the second restriction's constant Z(M) depends on the
 * onset, so the ratio gains Z(M') / Z(M) (with a known infection time,
 * f_L(M' - I) / f_L(M - I) instead). Known onsets are not moved by the
 * joint moves (the latent move still moves their infections) nor by the
 * scale and trade moves, which scale only the other cases' times (the
 * Jacobian counts those; a trade adds the held cases' period densities;
 * a windows move whose infection leaves a held infector's infectious
 * stretch is rejected, as its reverse could not choose that infector);
 * every move of the whole history that leaves a window is rejected. Removal
 * times known only to a window (a day) are moved as in SIR
 * (sir_sampler.h), each history scored from scratch.
 */
#ifndef CONTAGIUM_LABELLED_SEIR_SAMPLER_H
#define CONTAGIUM_LABELLED_SEIR_SAMPLER_H

#include <cstdint>
#include <vector>

#include "beta_marginal.h"
#include "case_windows.h"
#include "index_case_move.h"
#include "seir_infector_moves.h"
#include "model_priors.h"
#include "latent_distribution.h"
#include "period_distribution.h"
#include "random_source.h"
#include "ridge_move.h"
#include "seir_event_index.h"
#include "shape_density.h"
#include "shape_step.h"
#include "step_adapter.h"

namespace contagium {
namespace labelled {

struct SeirPriors {
    BetaPrior beta;
    RatePrior latent_rate;    /* estimated latent distributions only */
    ShapePrior latent_shape;  /* estimated gamma latent periods only */
    RatePrior rate;
    ShapePrior shape;         /* gamma and Weibull infectious periods */
};

struct SeirMoveOptions {
    /* The latent distribution's parameters are estimated (else known). */
    bool latent_estimated;
    /* Cases moved per iteration, as a fraction of n (see SirMoveOptions). */
    double move_fraction;
    /* Move the cases with their infectors drawn beside the times
     * (seir_infector_moves.h): O(log n) a move however far the times
     * move, instead of time in proportion to the events passed. */
    bool infector_moves = false;
    /* Iterations (the burn-in) during which the steps of the scale and
     * trade moves are tuned (step_adapter.h); fixed from then on. */
    std::int64_t adapt_until = 0;
};

class SeirSampler {
public:
    /* Throws std::invalid_argument when the start is not a possible
     * history within the windows. */
    SeirSampler(const std::vector<double> &infections,
                const std::vector<double> &onsets,
                const std::vector<double> &removals, double population,
                double beta, LatentDistribution latent,
                PeriodDistribution period, SeirPriors priors,
                SeirMoveOptions options,
                CaseWindows onset_windows = CaseWindows(),
                CaseWindows infection_windows = CaseWindows(),
                CaseWindows removal_windows = CaseWindows());

    void iterate(RandomSource &random, ShapeStep &shape_step);
    /* Continues a run that had done `done` iterations: the running terms
     * are refreshed on the same iterations as in one longer run. */
    void resume_after(std::int64_t done) { iterations_ = done; }

    double beta() const { return beta_; }
    const LatentDistribution &latent() const { return latent_; }
    const PeriodDistribution &period() const { return period_; }
    const SeirEventIndex &index() const { return index_; }
    double log_likelihood() const;
    /* Joint moves [0], latent moves [1], scale moves of the latent [2],
     * windows [3], split [4] and infectious [5] kinds, trade moves [6],
     * index-case moves [7] and ridge moves [8] proposed and accepted. */
    std::int64_t proposals(int kind) const { return proposals_[kind]; }
    std::int64_t accepted(int kind) const { return accepted_[kind]; }
    /* The log factors of the tuned steps of the latent, windows, split and
     * infectious scale moves and of the trade move: part of the chain's
     * state, and set from it when a run continues. */
    std::vector<double> steps() const;
    /* Throws std::invalid_argument unless five finite values. */
    void set_steps(const std::vector<double> &steps);

private:
    void update_beta(RandomSource &random);
    void update_latent(RandomSource &random, ShapeStep &shape_step);
    void update_period(RandomSource &random, ShapeStep &shape_step);
    /* The joint and latent moves of every case (or of a random choice). */
    void move_times(RandomSource &random);
    void move_case(int c, RandomSource &random);
    void move_latent(int c, RandomSource &random);
    void move_removals(RandomSource &random);
    enum class ScaledPeriods { latent = 0, windows = 1, split = 2,
                               infectious = 3 };
    /* Each returns whether the move was accepted. */
    bool scale_move(ScaledPeriods kind, double sigma, RandomSource &random);
    bool trade_move(double sigma, RandomSource &random);
    bool adapting() const { return iterations_ < options_.adapt_until; }
    /* See index_case_move.h; beta integrated out. */
    void index_case_move(RandomSource &random);
    void ridge_moves(RandomSource &random);
    /* beta following the pressure of a proposed history, beta' = beta P /
     * P': the infection part of the likelihood then changes only through
     * the counts and (P / P')^(n - 1), and the Jacobian gains P / P'.
     * Adds n log(P / P') and the ratio of beta's prior to log_ratio;
     * returns beta'. */
    double follow_pressure(const SeirTerms &proposed,
                           const PeriodDistribution &period,
                           double &log_ratio) const;
    /* The family whose shape formulas the latent distribution shares. */
    PeriodFamily latent_family() const;
    /* Beta's prior rate at the current period (a prior on R0). */
    void follow_mean_period();
    /* Makes an accepted proposal of a global move the state. */
    void adopt(const SeirEventIndex::Candidate &candidate, double beta,
               const LatentDistribution &latent,
               const PeriodDistribution &period);
    /* For each case one of the cases infectious just before its
     * infection, chosen uniformly (-1 for the index case). */
    std::vector<int> random_infectors(RandomSource &random) const;
    bool accept(double log_ratio, RandomSource &random) const;
    /* Case c's onset and infection drawn afresh within its windows (the
     * onset kept when known): false when a draw rounds out of them. */
    bool propose_within(int c, double &onset, double &infection,
                        RandomSource &random) const;
    /* The log of the factor of case c's latent period that a proposal
     * within the windows does not cancel, at onset M (see above). */
    double latent_weight(int c, double onset) const;
    bool within_windows(const std::vector<double> &infections,
                        const std::vector<double> &onsets) const {
        return onset_windows_.hold(onsets) &&
               infection_windows_.hold(infections);
    }
    bool has_windows() const {
        return !onset_windows_.empty() || !infection_windows_.empty();
    }

    SeirEventIndex index_;
    SeirInfectorMoves infector_moves_;
    double beta_;
    LatentDistribution latent_;
    PeriodDistribution period_;
    SeirPriors priors_;
    BetaMarginal beta_marginal_;
    SeirMoveOptions options_;
    /* Trade moves apply: exponential latent and infectious periods, both
     * rates estimated. */
    bool trades_;
    std::int64_t iterations_ = 0;
    /* One per kind of ScaledPeriods, then the trade move's. */
    std::vector<StepAdapter> steps_;
    IndexCaseChoice index_choice_;
    RidgeMove ridge_move_;
    CaseWindows onset_windows_;
    CaseWindows infection_windows_;
    CaseWindows removal_windows_;
    std::int64_t proposals_[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int64_t accepted_[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace labelled
}  // namespace contagium

#endif
