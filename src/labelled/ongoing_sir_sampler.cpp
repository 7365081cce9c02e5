/*
 * Samples beta, the period's parameters, the infection times and the number of unremoved cases by
 * Markov chain Monte Carlo. One iterate() updates the period given the times, then, if time
 * updates are on, moves each time and proposes additions and deletions through the index, and last
 * draws beta from its gamma conditional. Time moves and jumps are evaluated, tested for
 * feasibility and weighed, and only an accepted effect is applied. Labels below removed_ are the
 * removed cases and the rest the unremoved ones, which decides whether a case enters by its
 * density or its survival.
 */
#include "ongoing_sir_sampler.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "model_priors.h"

namespace contagium {
namespace labelled {

namespace {
// The index adds up floating-point changes, so its running terms can drift; iterate() has them
// refreshed at this interval.
const std::int64_t REFRESH_EVERY = 100;
/* Log-scale steps of the random-walk moves of the period's parameters,
 * and how many of each an iteration tries. */
const double RATE_STEP = 0.3;
const double SHAPE_STEP = 0.3;
const int PERIOD_TRIES = 3;

std::vector<double> with_unremoved(const std::vector<double> &infections,
                                   const std::vector<double> &unremoved)
{
    std::vector<double> all = infections;
    all.insert(all.end(), unremoved.begin(), unremoved.end());
    return all;
}

}  // namespace

OngoingSirSampler::OngoingSirSampler(
    const std::vector<double> &infections,
    const std::vector<double> &removals, const std::vector<double> &unremoved,
    double until, double population, double beta, PeriodDistribution period,
    SirPriors priors, OngoingMoveOptions options)
    : until_(until), population_(population),
      removed_(static_cast<int>(removals.size())),
      index_(with_unremoved(infections, unremoved), removals, until,
             population),
      beta_(beta), period_(period),
      priors_(priors), options_(options)
{
    for (std::size_t j = 0; j < infections.size(); j++) {
        // Written as a negation so that a NaN time is refused too.
        if (!(infections[j] < removals[j])) {
            throw std::invalid_argument(
                "every case must be infected before its removal");
        }
        if (removals[j] > until) {
            throw std::invalid_argument(
                "every removal must come at or before the end of observation");
        }
    }
    for (double t : unremoved) {
        if (!(t < until)) {
            throw std::invalid_argument(
                "every unremoved case must be infected before the end of "
                "observation");
        }
    }
    if (removed_ + static_cast<double>(unremoved.size()) > population) {
        throw std::invalid_argument(
            "more cases than the population holds");
    }
    if (!index_.terms().feasible()) {
        throw std::invalid_argument(
            "the starting history is impossible: some infection after the "
            "first finds no infective");
    }
}

std::vector<double> OngoingSirSampler::unremoved_times() const
{
    std::vector<double> out;
    out.reserve(unremoved());
    // Label order, not time order; a deletion hands the last label down, so a label does not
    // follow one case through the jumps.
    for (int c = removed_; c < index_.cases(); c++) {
        out.push_back(index_.infection_time(c));
    }
    return out;
}

/* From the running terms: the same value as ongoing_sir_loglik(). */
double OngoingSirSampler::log_likelihood() const
{
    const int cases = index_.cases();
    double value = sir_infection_loglik(index_.terms(), cases, beta_);
    if (!std::isfinite(value)) return value;
    value += log_unremoved_choices(population_, removed_, unremoved());
    for (int c = 0; c < cases; c++) {
        const double d = index_.removal_time(c) - index_.infection_time(c);
        // A removed case's period is known exactly; an unremoved one's is only known to last
        // beyond d, hence the survival.
        value += c < removed_ ? period_.log_density(d)
                              : period_log_survival(period_, d);
    }
    return value;
}

GammaPrior OngoingSirSampler::beta_prior() const
{
    return priors_.beta.given_mean(mean_period(period_));
}

/* The terms of the period's parameters: the removed cases' densities, the
 * unremoved cases' survivals and the priors (beta's when it is on R0). */
double OngoingSirSampler::log_target_period(
    const PeriodDistribution &period) const
{
    double value = 0;
    for (int c = 0; c < index_.cases(); c++) {
        const double d = index_.removal_time(c) - index_.infection_time(c);
        value += c < removed_ ? period.log_density(d)
                              : period_log_survival(period, d);
    }
    value += priors_.rate.log_density(period.family, period.shape,
                                      period.rate);
    if (period.family != PeriodFamily::exponential) {
        value += priors_.shape.log_density(period.family, period.shape);
    }
    // A prior on R0 makes beta's density depend on the mean period, so it does not cancel between
    // two periods.
    if (priors_.beta.on_r0) {
        value += priors_.beta.log_density(beta_, mean_period(period));
    }
    return value;
}

/* A move symmetric on the log scale of the rate and shape: the target on
 * that scale carries the Jacobian rate * shape. */
void OngoingSirSampler::propose_period(const PeriodDistribution &proposal,
                                       double log_jacobian, double &current,
                                       RandomSource &random)
{
    // A large step can take exp() to 0 or infinity; such a proposal is turned down and period_
    // stays.
    if (!(proposal.rate > 0 && proposal.shape > 0 &&
          std::isfinite(proposal.rate) && std::isfinite(proposal.shape))) {
        return;
    }
    const double target = log_target_period(proposal);
    // current must be the target at period_; the two are replaced together on acceptance.
    const double log_ratio = target - current + log_jacobian;
    if (log_ratio >= 0 || std::log(random.uniform()) < log_ratio) {
        period_ = proposal;
        current = target;
    }
}

void OngoingSirSampler::update_period(RandomSource &random)
{
    const bool exponential = period_.family == PeriodFamily::exponential;
    /* The target at the current parameters, for the random-walk moves. */
    double current = exponential ? 0 : log_target_period(period_);
    for (int k = 0; k < PERIOD_TRIES; k++) {
        if (period_.family != PeriodFamily::gamma) {
            /* S(e) = exp(-rate e^a): the rate's full conditional given the
             * shape is a gamma, proposed and weighed by beta's prior. */
            double statistic = 0;
            for (int c = 0; c < index_.cases(); c++) {
                statistic += period_.rate_statistic(index_.removal_time(c) -
                                                    index_.infection_time(c));
            }
            const GammaPrior rate_prior =
                priors_.rate.given_shape(period_.family, period_.shape);
            PeriodDistribution proposal = period_;
            // Every case gives a factor exp(-rate * its statistic), but only a removed one also a
            // factor rate: a prior of shape 2 and rate 1 with 5 removed cases and a summed
            // statistic of 20 gives shape 7 and rate 21.
            proposal.rate = random.gamma(rate_prior.shape + removed_,
                                         rate_prior.rate + statistic);
            // The draw is exact but for beta's prior on R0; without that the ratio stays 0 and the
            // proposal is accepted.
            double log_ratio = 0;
            if (priors_.beta.on_r0) {
                log_ratio =
                    priors_.beta.log_density(beta_, mean_period(proposal)) -
                    priors_.beta.log_density(beta_, mean_period(period_));
            }
            if (log_ratio >= 0 || std::log(random.uniform()) < log_ratio) {
                period_ = proposal;
                // The rate changed outside propose_period(), so the target kept for the shape move
                // is brought up to date.
                if (!exponential) current = log_target_period(period_);
            }
        } else {
            const double step = RATE_STEP * random.normal();
            PeriodDistribution proposal = period_;
            proposal.rate *= std::exp(step);
            propose_period(proposal, step, current, random);
        }
        if (exponential) continue;
        const double step = SHAPE_STEP * random.normal();
        PeriodDistribution proposal = period_;
        proposal.shape *= std::exp(step);
        propose_period(proposal, step, current, random);
        if (period_.family == PeriodFamily::gamma) {
            /* The shape and rate together, the mean held. */
            const double joint = SHAPE_STEP * random.normal();
            proposal = period_;
            proposal.shape *= std::exp(joint);
            proposal.rate *= std::exp(joint);
            // Two parameters are scaled by exp(joint), so the step enters the log Jacobian twice.
            propose_period(proposal, 2 * joint, current, random);
        }
    }
}

/* An independence proposal: a removed case's period drawn from the
 * period distribution, an unremoved case's elapsed period from q; each
 * density cancels against the case's own period term, leaving the
 * infection terms in the ratio. */
void OngoingSirSampler::move_time(int c, RandomSource &random)
{
    time_proposals_++;
    const bool removed = c < removed_;
    const double end = index_.removal_time(c);
    const double t = end - (removed ? period_.draw(random)
                                    : draw_elapsed(period_, random));
    // Rounding can make t equal to end when the period is tiny; infection must come strictly
    // before.
    if (!(t < end)) return;
    SirMoveEffect effect = index_.evaluate(c, t);
    if (!effect.feasible(index_.terms().zero_counts)) return;
    const double log_ratio =
        effect.log_count_change - beta_ * effect.pressure_change;
    if (log_ratio >= 0 || std::log(random.uniform()) < log_ratio) {
        index_.apply(effect);
        time_accepted_++;
    }
}

// Log factor for going from m to m + 1 unremoved cases, apart from the count and pressure changes:
// the ratio of the ways to choose them, beta for one more infection, and the mean period left over
// from the elapsed-period proposal. With a population of 100, 60 removed and m = 4, the ways grow
// by 36 / 5 = 7.2.
double OngoingSirSampler::log_addition_factor(int m) const
{
    const double free = population_ - removed_ - m;
    if (!(free > 0)) return -std::numeric_limits<double>::infinity();
    return std::log(free) - std::log(m + 1.0) + std::log(beta_) +
           std::log(mean_period(period_));
}

void OngoingSirSampler::jump(RandomSource &random)
{
    jump_proposals_++;
    const int m = unremoved();
    const bool add = random.uniform() < 0.5;
    // Counts as a rejected proposal; drawing again would upset the even chance of additions and
    // deletions that the ratio assumes.
    if (!add && m == 0) return;
    JumpEffect effect;
    double log_factor;
    if (add) {
        log_factor = log_addition_factor(m);
        const double t = until_ - draw_elapsed(period_, random);
        if (!(t < until_) || !std::isfinite(log_factor)) return;
        effect = index_.evaluate_addition(t);
    } else {
        // The reverse of an addition from m - 1, hence that factor with its sign changed.
        log_factor = -log_addition_factor(m - 1);
        effect = index_.evaluate_deletion(removed_ + random.index(m));
    }
    if (!effect.feasible(index_.terms().zero_counts)) return;
    const double log_ratio = log_factor + effect.log_count_change -
                             beta_ * effect.pressure_change;
    if (log_ratio >= 0 || std::log(random.uniform()) < log_ratio) {
        index_.apply(effect);
        jump_accepted_++;
    }
}

void OngoingSirSampler::iterate(RandomSource &random, ShapeStep &)
{
    update_period(random);
    if (options_.update_times) {
        for (int c = 0; c < index_.cases(); c++) move_time(c, random);
        /* As many as the removed cases say, never as many as the current
         * state says: a number of jumps that followed m would leave the
         * posterior behind. */
        const int jumps = 1 + static_cast<int>(
            options_.jump_fraction * removed_);
        // With a fraction of 0.1 and 25 removed cases this is 1 + 2 = 3 jumps.
        for (int j = 0; j < jumps; j++) jump(random);
    }
    if (++iterations_ % REFRESH_EVERY == 0) index_.refresh();
    const GammaPrior prior = beta_prior();
    // The first case is not an infection the likelihood explains, so cases - 1 infections add to
    // the shape; the pressure and case count are read after the jumps.
    beta_ = random.gamma(prior.shape + index_.cases() - 1,
                         prior.rate + index_.terms().pressure);
}

}  // namespace labelled
}  // namespace contagium
