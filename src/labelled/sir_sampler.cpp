/*
 * Runs the sweeps of a Markov chain over the infection times, the period distribution and beta of
 * a labelled SIR history. index_ holds the times and the likelihood terms that the updates read
 * and change. iterate fixes the order: first the period and the joint moves at the current beta,
 * then the moves of single times with beta integrated out through beta_marginal_, and last a fresh
 * beta from the resulting pressure. The constructor refuses a starting history that is impossible
 * or outside its windows, since the later moves only compare a proposal with the current state.
 */
#include "sir_sampler.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "truncated_periods.h"

namespace contagium {
namespace labelled {

namespace {
/* Iterations between two refreshes of the running likelihood terms. */
const std::int64_t REFRESH_EVERY = 100;
/* The shape domain of the package's slice sampler, and the log-scale step
 * of the joint shape move. */
const ShapeDomain SHAPE_DOMAIN{0.01, 100};
// Base steps, multiplied by the current factors of shape_step_ and scale_step_ before each try.
const double SHAPE_STEP = 0.5;
const double SCALE_STEP = 0.2;
/* Acceptance rates the tuned steps aim at: a one-dimensional random walk
 * mixes best near 0.44; the shape move mixes short and long steps. Their
 * largest factors. */
const double SCALE_TARGET = 0.44, SHAPE_TARGET = 0.3;
const double SCALE_MAX_FACTOR = 4, SHAPE_MAX_FACTOR = 2;
}

SirSampler::SirSampler(const std::vector<double> &infections,
                       const std::vector<double> &removals,
                       double population, double beta,
                       PeriodDistribution period, SirPriors priors,
                       SirMoveOptions options, CaseWindows windows,
                       CaseWindows removal_windows)
    : index_(infections, removals, population),
      infector_moves_(removals, population), beta_(beta),
      period_(period), priors_(priors),
      beta_marginal_(priors.beta.given_mean(mean_period(period)),
                     static_cast<int>(infections.size())),
      options_(options),
      shape_move_(priors.shape, priors.rate, priors.beta, SHAPE_DOMAIN,
                  SHAPE_STEP),
      scale_move_(priors.beta, priors.rate, SCALE_STEP),
      ridge_move_(priors.beta, priors.rate, RIDGE_STEP),
      windows_(std::move(windows)),
      removal_windows_(std::move(removal_windows)),
      scale_step_(static_cast<int>(infections.size()), SCALE_TARGET,
                  SCALE_MAX_FACTOR),
      shape_step_(static_cast<int>(infections.size()), SHAPE_TARGET,
                  SHAPE_MAX_FACTOR)
{
    /* The infector moves keep removals of their own. */
    if (!removal_windows_.empty()) options_.infector_moves = false;
    // Checked on the member, because the parameter has already been moved from.
    if (!removal_windows_.hold(removals)) {
        throw std::invalid_argument(
            "the starting history leaves a removal outside its window");
    }
    for (std::size_t j = 0; j < infections.size(); j++) {
        if (!(infections[j] < removals[j])) {
            throw std::invalid_argument(
                "every case must be infected before its removal");
        }
    }
    // Comes after the check of each case, so an infection at or after its own removal gets the
    // more exact message.
    if (!index_.terms().feasible()) {
        throw std::invalid_argument(
            "the starting history is impossible: some infection after the "
            "first finds no infective");
    }
    if (!windows_.hold(infections)) {
        throw std::invalid_argument(
            "the starting history leaves an infection outside its window");
    }
}

std::vector<double> SirSampler::steps() const
{
    return {scale_step_.log_factor(), shape_step_.log_factor()};
}

void SirSampler::set_steps(const std::vector<double> &steps)
{
    // Both values are checked before either is stored, so a throw leaves the steps unchanged. The
    // order is scale then shape, as steps() returns them.
    if (steps.size() != 2 || !std::isfinite(steps[0]) ||
        !std::isfinite(steps[1])) {
        throw std::invalid_argument("'steps' must be two finite numbers");
    }
    scale_step_.set_log_factor(steps[0]);
    shape_step_.set_log_factor(steps[1]);
}

std::vector<double> SirSampler::periods() const
{
    const int n = index_.cases();
    std::vector<double> d(n);
    for (int c = 0; c < n; c++) {
        d[c] = index_.removal_time(c) - index_.infection_time(c);
    }
    return d;
}

double SirSampler::log_likelihood() const
{
    return sir_infection_loglik(index_.terms(), index_.cases(), beta_) +
           period_.log_density_sum(periods());
}

void SirSampler::follow_mean_period()
{
    // Only a prior on R0 ties beta's prior rate to the mean period; otherwise the rate set in the
    // constructor stands.
    if (priors_.beta.on_r0) {
        beta_marginal_.set_prior_rate(
            priors_.beta.given_mean(mean_period(period_)).rate);
    }
}

void SirSampler::update_beta(RandomSource &random)
{
    // With the times fixed, beta's full conditional is a gamma distribution, so this is an exact
    // draw with no rejection. It must see the pressure of the current times.
    beta_ = random.gamma(beta_marginal_.shape(),
                         beta_marginal_.rate(index_.terms().pressure));
}

void SirSampler::update_period(RandomSource &random, ShapeStep &shape_step)
{
    std::vector<double> d = periods();
    const PeriodDistribution before = period_;
    if (period_.family != PeriodFamily::exponential) {
        ShapeDensity density(period_.family, d, priors_.shape, priors_.rate);
        // The shape is drawn with the rate integrated out, so the old rate does not belong with it
        // until the rate is redrawn below. Swapping the two draws would break the joint draw.
        period_.shape = shape_step(period_.shape, density, random);
    }
    double statistic = 0;
    for (double dj : d) statistic += period_.rate_statistic(dj);
    const double n = static_cast<double>(d.size());
    const GammaPrior rate_prior =
        priors_.rate.given_shape(period_.family, period_.shape);
    period_.rate = random.gamma(
        rate_prior.shape + n * period_.rate_shape_per_case(),
        rate_prior.rate + statistic);
    // The draws above ignore that a prior on R0 makes beta's density depend on the mean period.
    // This test makes up for it, keeping the new shape and rate or restoring both: a density half
    // as large keeps them half the time.
    if (priors_.beta.on_r0) {
        const double log_ratio =
            priors_.beta.log_density(beta_, mean_period(period_)) -
            priors_.beta.log_density(beta_, mean_period(before));
        if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
            period_ = before;
        }
    }
    if (period_.family != PeriodFamily::exponential && options_.update_times) {
        shape_move_.set_step(SHAPE_STEP * shape_step_.factor());
        const bool accepted =
            shape_move_(index_, beta_, period_, random, windows_);
        if (accepted) shape_accepted_++;
        // The step is tuned only while adapting; tuning it for the whole run would make the moves
        // depend on the chain's past.
        if (adapting()) shape_step_.update(accepted);
    }
}

/* An independence proposal: the case's period drawn afresh from the
 * current period distribution. Its density cancels against the period
 * term of the likelihood, leaving the infection terms, beta integrated
 * out, in the ratio: with the infectors summed out, the change of the
 * product of infective counts and of the pressure; with the case's
 * infector drawn beside its time, the ratio infector_moves.h gives. */
void SirSampler::move_case(int c, bool with_infector, RandomSource &random)
{
    const TimeWindow window = windows_.of(c);
    if (window.known()) return;
    // Counted before the checks below, so a draw that misses its window or gives an impossible
    // history lowers the acceptance rate, while cases with known times do not enter it.
    proposals_++;
    const double removal = index_.removal_time(c);
    // The window on the infection turns into one on the period with its ends swapped: a removal at
    // 10 and a window from 4 to 7 ask for a period between 3 and 6.
    const double t =
        window.bounded()
            ? removal - draw_between(period_, removal - window.latest,
                                     removal - window.earliest, random)
            : removal - period_.draw(random);
    if (!(t < removal)) return;  /* a period rounded to 0 */
    if (!window.contains(t)) return;
    if (with_infector) {
        // This branch leaves index_ behind: the move is made in infector_moves_, and index_
        // catches up at the end of move_times.
        if (infector_moves_.move(c, t, beta_marginal_, random)) accepted_++;
        return;
    }
    SirMoveEffect effect = index_.evaluate(c, t);
    // Must come before the ratio, which cannot rule out an impossible history by itself: a count
    // of 0 adds 0 to the log terms, not -infinity.
    if (!effect.feasible(index_.terms().zero_counts)) return;
    double log_ratio =
        effect.log_count_change +
        beta_marginal_.log_ratio(index_.terms().pressure,
                                 effect.pressure_change);
    if (log_ratio >= 0 || std::log(random.uniform()) < log_ratio) {
        index_.apply(effect);
        accepted_++;
    }
}

/* With infectors, they are drawn afresh from the times (so the times keep
 * their distribution with the infectors summed out), the cases moved with
 * them, and the times handed back to the index, the infectors dropped. */
void SirSampler::move_times(RandomSource &random)
{
    const int n = index_.cases();
    const bool with_infector = options_.infector_moves;
    // Has to precede the moves, as it loads the current times and draws the infectors they work
    // with.
    if (with_infector) infector_moves_.start(index_, random);
    if (options_.move_fraction >= 1) {
        for (int c = 0; c < n; c++) move_case(c, with_infector, random);
    } else {
        // Rounds up, so a fraction of 0.25 with 10 cases makes 3 moves. Cases are picked with
        // replacement, and one may be tried twice in a sweep while others wait.
        int moves = static_cast<int>(std::ceil(options_.move_fraction * n));
        for (int m = 0; m < moves; m++) {
            move_case(random.index(n), with_infector, random);
        }
    }
    // Without infectors, each accepted move has already been applied to index_.
    if (!with_infector) return;
    // The pairs are taken as sorted; candidate_in_order does not sort them again.
    SirEventIndex::Candidate moved =
        index_.candidate_in_order(infector_moves_.order());
    if (!moved.terms.feasible()) {
        throw std::logic_error("the moves of the times left an impossible history");
    }
    index_.adopt(moved);
}

void SirSampler::ridge_moves(RandomSource &random)
{
    // index_ is not handed to the ridge moves, so the times and their pressure hold across the
    // tries, and the pass over the periods is made once.
    const RidgeStatistics history{index_.cases(), index_.terms().pressure,
                                  ridge_rate_statistic(period_, periods())};
    for (int t = 0; t < RIDGE_TRIES; t++) {
        if (ridge_move_(history, beta_, period_, random)) ridge_accepted_++;
    }
}

void SirSampler::move_removals(RandomSource &random)
{
    const int n = index_.cases();
    for (int c = 0; c < n; c++) {
        const TimeWindow window = removal_windows_.of(c);
        if (window.known() || !window.bounded()) continue;
        const double infection = index_.infection_time(c);
        const double removal = index_.removal_time(c);
        // The uniform draw ignores the current removal, so its density cancels in the ratio. A
        // window from 5 to 8 and a uniform of 0.5 give 6.5.
        const double moved = window.earliest +
                             random.uniform() * (window.latest - window.earliest);
        if (!(moved > infection)) continue;
        std::vector<double> removals = index_.removal_times();
        removals[c] = moved;
        // Removals are fixed within an index, so a whole new one is built for each try, which
        // makes a sweep far dearer than one of move_case.
        SirEventIndex proposed(index_.infection_times(), removals,
                               index_.population());
        const SirTerms &terms = proposed.terms();
        if (!terms.feasible()) continue;
        const SirTerms now = index_.terms();
        // Unlike in move_case, the proposal is not drawn from the period distribution, so the
        // period densities stay in the ratio.
        const double log_ratio =
            period_.log_density(moved - infection) -
            period_.log_density(removal - infection) +
            terms.sum_log_counts - now.sum_log_counts +
            beta_marginal_.log_ratio(now.pressure,
                                     terms.pressure - now.pressure);
        if (log_ratio >= 0 || std::log(random.uniform()) < log_ratio) {
            // The next case reads its times from the index just put in place, so accepted moves
            // build on one another.
            index_ = std::move(proposed);
        }
    }
}

void SirSampler::iterate(RandomSource &random, ShapeStep &shape_step)
{
    update_period(random, shape_step);
    if (options_.update_times) {
        scale_move_.set_step(SCALE_STEP * scale_step_.factor());
        const bool accepted =
            scale_move_(index_, beta_, period_, random, windows_);
        if (accepted) scale_accepted_++;
        if (adapting()) scale_step_.update(accepted);
    }
    ridge_moves(random);
    // Belongs after the updates that are handed period_ and before the moves of the times, whose
    // ratios use beta_marginal_. Any earlier, the prior rate could stay tied to an outdated mean
    // period.
    follow_mean_period();
    if (options_.update_times) move_times(random);
    if (options_.update_times && !removal_windows_.empty()) {
        move_removals(random);
    }
    // The counter rises first, so the first refresh falls on iteration 100. It comes before the
    // draw of beta, which then uses the recomputed pressure.
    if (++iterations_ % REFRESH_EVERY == 0) index_.refresh();
    /* After the moves of the times, which leave beta behind. */
    update_beta(random);
}

}  // namespace labelled
}  // namespace contagium
