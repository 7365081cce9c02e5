/*
 * Draws the unseen infection and onset times of an outbreak together with beta and the laws of the
 * two periods, by one Markov chain. The index holds the times and the running likelihood terms
 * that the moves compare. An iteration first rescales many times jointly with the rates, then
 * draws the period laws given the times, then moves single cases, and draws beta last. The order
 * matters: the moves of single cases use the likelihood with beta integrated out and leave the
 * stored beta stale, while the scale and trade moves read it.
 */
#include "seir_sampler.h"

#include "period_split.h"
#include "truncated_periods.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <stdexcept>

namespace contagium {
namespace labelled {

namespace {
/* Iterations between two refreshes of the running likelihood terms. */
const std::int64_t REFRESH_EVERY = 100;
/* Step sizes of the scale moves: small ones near the mode, large ones
 * along the long flat ridges that vague priors leave. */
const double SCALE_STEPS[] = {0.1, 0.3, 0.8, 2.5};
const double PI = 3.14159265358979323846;
/* With the latent period fixed, the infectious scale move is the only
 * move of the mean infectious period with R0 held, and every infection
 * moves with it: smaller steps, tried four times a sweep. On Hagelloch
 * with the 10-day latent period (seed 2, default run) this took the bulk
 * ESS of gamma from 31 to 107 for 1.7 times the time. */
const double FIXED_SCALE_STEPS[] = {0.02, 0.05, 0.1, 0.3};
const int FIXED_SCALE_TRIES = 4;
/* Trade moves per iteration: each costs about a sixth of a sweep and is
 * accepted about a third of the time; on a 200-case outbreak four give
 * about twice the effective samples per second of one. */
const int TRADE_TRIES = 4;
/* The acceptance rate the tuned factors aim at, for steps drawn from the
 * lists above; the factors stay at most 1, the lists holding long steps
 * for the flat ridges of small outbreaks. */
const double STEP_TARGET = 0.25;
// One tuned factor for each of the four scale kinds, at the kind's enum value, and one in last
// place for the trade move. The message in set_steps spells the count out, so it changes with this
// constant.
const int STEP_KINDS = 5;
}

// The members are built from the starting history before the body tests it. The body narrows the
// onset windows and settles whether the moves with infectors may run. It throws
// std::invalid_argument unless each case has infection < onset < removal, the history is possible
// and the windows hold its times.
SeirSampler::SeirSampler(const std::vector<double> &infections,
                         const std::vector<double> &onsets,
                         const std::vector<double> &removals,
                         double population, double beta,
                         LatentDistribution latent, PeriodDistribution period,
                         SeirPriors priors, SeirMoveOptions options,
                         CaseWindows onset_windows,
                         CaseWindows infection_windows,
                         CaseWindows removal_windows)
    : index_(infections, onsets, removals, population),
      infector_moves_(removals, population), beta_(beta),
      latent_(latent), period_(period), priors_(priors),
      beta_marginal_(priors.beta.given_mean(mean_period(period)),
                     static_cast<int>(infections.size())),
      options_(options),
      trades_(options.latent_estimated &&
              latent.family == LatentFamily::exponential &&
              period.family == PeriodFamily::exponential),
      steps_(STEP_KINDS, StepAdapter(static_cast<int>(infections.size()),
                                     STEP_TARGET, 1.0)),
      index_choice_(removals),
      ridge_move_(priors.beta, priors.rate, RIDGE_STEP),
      onset_windows_(std::move(onset_windows)),
      infection_windows_(std::move(infection_windows)),
      removal_windows_(std::move(removal_windows))
{
    if (!removal_windows_.hold(removals)) {
        throw std::invalid_argument(
            "the starting history leaves a removal outside its window");
    }
    /* A fixed latent period carries the infection windows over to the
     * onsets, where the moves draw. */
    if (latent_.family == LatentFamily::fixed) {
        // An infection window of 3 to 5 with a latent length of 10 becomes an onset window of 13
        // to 15, so an onset drawn inside the narrowed window puts the infection inside its own,
        // up to rounding.
        onset_windows_ =
            onset_windows_.intersect(infection_windows_.shifted(latent_.length));
    }
    /* The moves with infectors know no windows, and keep removals of
     * their own. */
    if (has_windows() || !removal_windows_.empty()) {
        options_.infector_moves = false;
    }
    for (std::size_t j = 0; j < infections.size(); j++) {
        // Written as a negated test so that a NaN time, which fails each comparison, is refused as
        // well.
        if (!(infections[j] < onsets[j] && onsets[j] < removals[j])) {
            throw std::invalid_argument(
                "every case must be infected, then infectious, then removed");
        }
    }
    if (!index_.terms().feasible()) {
        throw std::invalid_argument(
            "the starting history is impossible: some infection after the "
            "first finds no infectious case");
    }
    if (!within_windows(infections, onsets)) {
        throw std::invalid_argument(
            "the starting history leaves a time outside its window");
    }
}

std::vector<double> SeirSampler::steps() const
{
    std::vector<double> out;
    for (const StepAdapter &tuned : steps_) out.push_back(tuned.log_factor());
    return out;
}

void SeirSampler::set_steps(const std::vector<double> &steps)
{
    if (steps.size() != steps_.size()) {
        throw std::invalid_argument("'steps' must be five finite numbers");
    }
    for (std::size_t k = 0; k < steps.size(); k++) {
        if (!std::isfinite(steps[k])) {
            throw std::invalid_argument("'steps' must be five finite numbers");
        }
        steps_[k].set_log_factor(steps[k]);
    }
}

// The log likelihood of the complete history at the current beta: the infection part from the
// index's running terms, then each case's latent and infectious densities. Priors are left out, so
// this is not the log posterior.
double SeirSampler::log_likelihood() const
{
    const int n = index_.cases();
    double value = sir_infection_loglik(index_.terms(), n, beta_);
    for (int c = 0; c < n; c++) {
        const double onset = index_.onset_time(c);
        value += latent_.log_density(onset - index_.infection_time(c)) +
                 period_.log_density(index_.removal_time(c) - onset);
    }
    return value;
}

void SeirSampler::update_beta(RandomSource &random)
{
    beta_ = random.gamma(beta_marginal_.shape(),
                         beta_marginal_.rate(index_.terms().pressure));
}

// Draws the latent law given the times. The shape is updated first because the gamma law of the
// rate depends on it. That law is conjugate: if each of 50 cases adds 1 to the shape and the
// latent periods sum to 200, a prior of shape 2 and rate 5 gives a Gamma(52, 205) draw.
void SeirSampler::update_latent(RandomSource &random, ShapeStep &shape_step)
{
    if (!options_.latent_estimated) return;
    const int n = index_.cases();
    std::vector<double> l(n);
    double total = 0;
    for (int c = 0; c < n; c++) {
        l[c] = index_.onset_time(c) - index_.infection_time(c);
        total += l[c];
    }
    if (latent_.family == LatentFamily::gamma) {
        ShapeDensity density(PeriodFamily::gamma, l, priors_.latent_shape,
                             priors_.latent_rate);
        latent_.shape = shape_step(latent_.shape, density, random);
    }
    const GammaPrior rate_prior =
        priors_.latent_rate.given_shape(latent_family(), latent_.shape);
    latent_.rate = random.gamma(
        rate_prior.shape + n * latent_.rate_shape_per_case(),
        rate_prior.rate + total);
}

// The same scheme as update_latent, for the infectious period. The statistic for the rate depends
// on the shape (sum D^a for a Weibull law), so it is summed after the shape step.
void SeirSampler::update_period(RandomSource &random, ShapeStep &shape_step)
{
    const int n = index_.cases();
    std::vector<double> d(n);
    for (int c = 0; c < n; c++) {
        d[c] = index_.removal_time(c) - index_.onset_time(c);
    }
    const PeriodDistribution before = period_;
    if (period_.family != PeriodFamily::exponential) {
        ShapeDensity density(period_.family, d, priors_.shape, priors_.rate);
        period_.shape = shape_step(period_.shape, density, random);
    }
    double statistic = 0;
    for (double dj : d) statistic += period_.rate_statistic(dj);
    const GammaPrior rate_prior =
        priors_.rate.given_shape(period_.family, period_.shape);
    period_.rate = random.gamma(
        rate_prior.shape + n * period_.rate_shape_per_case(),
        rate_prior.rate + statistic);
    /* With a prior on R0 the draw above is a proposal (see sir_sampler.h). */
    if (priors_.beta.on_r0) {
        // The rate draw left out the prior of beta, whose density changes with the mean period
        // when the prior is on R0. If its log density falls from -3.0 to -3.5, the new law is kept
        // with probability exp(-0.5), about 0.61; otherwise shape and rate both go back.
        const double log_ratio =
            priors_.beta.log_density(beta_, mean_period(period_)) -
            priors_.beta.log_density(beta_, mean_period(before));
        if (!accept(log_ratio, random)) period_ = before;
    }
}

// The Metropolis test on the log scale. A ratio of 0 or more takes no random number; a NaN ratio
// fails both comparisons and is refused, as is minus infinity.
bool SeirSampler::accept(double log_ratio, RandomSource &random) const
{
    return log_ratio >= 0 || std::log(random.uniform()) < log_ratio;
}

/* Both periods afresh. The onset and the infection move one after the
 * other, in the order that keeps I < M at every step: the onset first
 * when it stays after the current infection, else the infection first. */
void SeirSampler::move_case(int c, RandomSource &random)
{
    if (onset_windows_.known(c)) return;
    proposals_[0]++;
    const double removal = index_.removal_time(c);
    double onset, infection, weights = 0;
    if (has_windows()) {
        if (!propose_within(c, onset, infection, random)) return;
        // The periods are drawn from their own laws, so their densities cancel against the
        // proposal. With an infection window the latent draw is restricted, and its constant
        // depends on the onset; this difference puts that constant back.
        weights = latent_weight(c, onset) - latent_weight(c, index_.onset_time(c));
    } else {
        const double l = latent_.draw(random);
        const double d = period_.draw(random);
        onset = removal - d;
        infection = onset - l;
    }
    if (!(onset < removal && infection < onset)) return;  /* rounded to 0 */
    /* Never with windows: the constructor turns them off. */
    if (options_.infector_moves) {
        if (infector_moves_.move(c, infection, onset, beta_marginal_,
                                 random)) {
            accepted_[0]++;
        }
        return;
    }
    const double old_infection = index_.infection_time(c);
    const double old_onset = index_.onset_time(c);
    // Take a case with infection 2, onset 5 and removal 9. A new onset of 4 may go in first, as 4
    // > 2. A new infection of 0.5 with onset 1.5 has to start with the infection, or the onset 1.5
    // would stand before the infection 2.
    const bool onset_first = onset > old_infection;
    const SeirTerms before = index_.terms();
    SeirMoveEffect first = onset_first ? index_.evaluate_onset(c, onset)
                                       : index_.evaluate_infection(c, infection);
    // The first half is applied before the second is evaluated, because the second effect has to
    // be measured on the index as the first leaves it. The state in between may be impossible, so
    // feasibility is tested after the second half.
    index_.apply(first);
    SeirMoveEffect second = onset_first
                                ? index_.evaluate_infection(c, infection)
                                : index_.evaluate_onset(c, onset);
    const double log_ratio =
        weights + first.log_count_change + second.log_count_change +
        beta_marginal_.log_ratio(
            before.pressure, first.pressure_change + second.pressure_change);
    if (index_.feasible_after(second) && accept(log_ratio, random)) {
        index_.apply(second);
        accepted_[0]++;
        return;
    }
    // Undoes the first half by moving the time back. The saved terms then replace the updated
    // ones, so that rounding from going forth and back does not pile up.
    index_.apply(onset_first ? index_.evaluate_onset(c, old_onset)
                             : index_.evaluate_infection(c, old_infection));
    index_.restore_terms(before);
}

void SeirSampler::move_latent(int c, RandomSource &random)
{
    if (infection_windows_.known(c)) return;
    proposals_[1]++;
    // While the moves with infectors run, the index still holds the times from before the sweep,
    // so the current onset has to come from infector_moves_.
    const double onset = options_.infector_moves ? infector_moves_.onset_time(c)
                                                 : index_.onset_time(c);
    // An infection window of 4 to 7 with the onset at 10 asks for a latent period of 3 to 6: the
    // bounds swap, as an early infection means a long period.
    const TimeWindow window = infection_windows_.of(c);
    /* Within the window: the restriction's constant is that of the same
     * onset forward and back. */
    const double infection =
        window.bounded()
            ? onset - draw_between(as_period(latent_), onset - window.latest,
                                   onset - window.earliest, random)
            : onset - latent_.draw(random);
    if (!(infection < onset) || !window.contains(infection)) return;
    if (options_.infector_moves) {
        if (infector_moves_.move(c, infection, onset, beta_marginal_,
                                 random)) {
            accepted_[1]++;
        }
        return;
    }
    SeirMoveEffect effect = index_.evaluate_infection(c, infection);
    if (!index_.feasible_after(effect)) return;
    if (accept(effect.log_count_change +
                   beta_marginal_.log_ratio(index_.terms().pressure,
                                            effect.pressure_change),
               random)) {
        index_.apply(effect);
        accepted_[1]++;
    }
}

// Redraws each removal that is known just to lie in a window, uniformly over that window. The
// uniform proposal is the same both ways, so the density of the infectious period stays in the
// ratio, unlike in move_case.
void SeirSampler::move_removals(RandomSource &random)
{
    const int n = index_.cases();
    for (int c = 0; c < n; c++) {
        const TimeWindow window = removal_windows_.of(c);
        if (window.known() || !window.bounded()) continue;
        const double onset = index_.onset_time(c);
        const double removal = index_.removal_time(c);
        const double moved = window.earliest +
                             random.uniform() * (window.latest - window.earliest);
        if (!(moved > onset)) continue;
        std::vector<double> removals = index_.removal_times();
        removals[c] = moved;
        const SeirTerms terms = seir_terms_from_scratch(
            index_.infection_times(), index_.onset_times(), removals,
            index_.population());
        if (!terms.feasible()) continue;
        const SeirTerms &now = index_.terms();
        const double log_ratio =
            period_.log_density(moved - onset) -
            period_.log_density(removal - onset) +
            terms.sum_log_counts - now.sum_log_counts +
            beta_marginal_.log_ratio(now.pressure,
                                     terms.pressure - now.pressure);
        if (accept(log_ratio, random)) {
            index_ = SeirEventIndex(index_.infection_times(),
                                    index_.onset_times(), removals,
                                    index_.population());
        }
    }
}

// Multiplies one kind of period by a common factor s in all cases whose onset is not held, and
// lets the matching rates and beta follow, so that strongly correlated quantities move together.
// No time or parameter changes until adopt, so each early return keeps the old state.
bool SeirSampler::scale_move(ScaledPeriods kind, double sigma,
                             RandomSource &random)
{
    const int k = static_cast<int>(kind);
    proposals_[2 + k]++;
    const int n = index_.cases();
    // A standard normal from two uniforms (Box-Muller). It makes log s symmetric about 0, so s and
    // 1 / s are equally likely and the proposal needs no correction beyond the Jacobian.
    const double z = std::sqrt(-2 * std::log(random.uniform())) *
                     std::cos(2 * PI * random.uniform());
    const double s = std::exp(sigma * z);
    std::vector<double> infections = index_.infection_times();
    std::vector<double> onsets = index_.onset_times();
    const std::vector<double> &removals = index_.removal_times();
    std::vector<double> new_infections(infections), new_onsets(onsets);
    /* Known onsets stay where they are (the latent kind keeps every
     * onset); their cases' times are then not scaled. */
    int held = 0;
    for (int c = 0; c < n; c++) {
        if (kind != ScaledPeriods::latent && onset_windows_.known(c)) {
            held++;
            continue;
        }
        const double l = onsets[c] - infections[c];
        const double d = removals[c] - onsets[c];
        // With infection 2, onset 5, removal 9 and s = 1.5: latent moves the infection to 0.5;
        // infectious moves the onset to 3 and the infection to 0; split moves the onset to 6.5;
        // windows moves the onset to 3 and leaves the infection to the loop below.
        switch (kind) {
        case ScaledPeriods::latent:
            new_infections[c] = onsets[c] - s * l;
            break;
        case ScaledPeriods::infectious:
            new_onsets[c] = removals[c] - s * d;
            new_infections[c] = new_onsets[c] - l;
            break;
        case ScaledPeriods::split:
            new_onsets[c] = infections[c] + s * l;
            break;
        case ScaledPeriods::windows:
            new_onsets[c] = removals[c] - s * d;
            break;
        }
        if (kind == ScaledPeriods::windows) continue;
        if (!(new_infections[c] < new_onsets[c] &&
              new_onsets[c] < removals[c])) {
            return false;
        }
    }
    if (kind == ScaledPeriods::windows) {
        const std::vector<int> infector = random_infectors(random);
        for (int c = 0; c < n; c++) {
            const int i = infector[c];
            // The infection is scaled about its infector's removal, like the infector's own onset
            // unless that is held, which keeps it inside the infector's infectious period: removal
            // 12, infection 8 and s = 1.5 give 12 - 1.5 * 4 = 6. A case without an infector keeps
            // its latent period instead.
            new_infections[c] =
                i < 0 ? new_onsets[c] - (onsets[c] - infections[c])
                      : removals[i] - s * (removals[i] - infections[c]);
            if (!(new_infections[c] < new_onsets[c])) return false;
            /* An infector whose onset is held may no longer be infectious
             * at the scaled infection; the move back could not choose it. */
            if (held && i >= 0 && !(new_onsets[i] < new_infections[c])) {
                return false;
            }
        }
    }
    if (!within_windows(new_infections, new_onsets)) return false;
    /* The Jacobian of the map of the times: each scaled onset or
     * infection time contributes s. */
    double log_jacobian = (n - held) * std::log(s);
    // The infections scale too, all but that of the first case, which has no infector and is
    // shifted by the same amount as its onset. With 20 cases and no held onset the power of s is
    // 20 + 19 = 39.
    if (kind == ScaledPeriods::windows) log_jacobian += (n - 1) * std::log(s);
    /* Rates that follow the periods, each multiplied by the ratio of its
     * statistic (sum L, sum D or sum D^a), which adds that ratio to the
     * Jacobian. */
    LatentDistribution latent = latent_;
    PeriodDistribution period = period_;
    double latent_sum = 0, new_latent_sum = 0, statistic = 0,
           new_statistic = 0;
    for (int c = 0; c < n; c++) {
        latent_sum += onsets[c] - infections[c];
        new_latent_sum += new_onsets[c] - new_infections[c];
        statistic += period_.rate_statistic(removals[c] - onsets[c]);
        new_statistic += period_.rate_statistic(removals[c] - new_onsets[c]);
    }
    if (options_.latent_estimated && kind != ScaledPeriods::infectious) {
        // Rate times statistic is kept. In the latent kind the sum grows by the factor s, so s =
        // 1.5 takes a rate of 0.3 to 0.2.
        latent.rate = latent_.rate * latent_sum / new_latent_sum;
        log_jacobian += std::log(latent_sum / new_latent_sum);
    }
    if (kind != ScaledPeriods::latent) {
        period.rate = period_.rate * statistic / new_statistic;
        log_jacobian += std::log(statistic / new_statistic);
    }
    const SeirEventIndex::Candidate candidate =
        index_.candidate(new_infections, new_onsets);
    const SeirTerms &terms = candidate.terms;
    if (!terms.feasible()) return false;
    /* For the window move the ratio of the counts cancels against the
     * chances of choosing the same infectors again, 1 / c_j either way. */
    const double counts =
        kind == ScaledPeriods::windows
            ? 0.0
            : terms.sum_log_counts - index_.terms().sum_log_counts;
    double log_ratio = log_jacobian + counts;
    const double beta = follow_pressure(terms, period, log_ratio);
    log_ratio = log_ratio +
                priors_.rate.log_density(period.family, period.shape,
                                         period.rate) -
                priors_.rate.log_density(period_.family, period_.shape,
                                         period_.rate);
    if (options_.latent_estimated) {
        log_ratio += priors_.latent_rate.log_density(latent_family(),
                                                     latent.shape,
                                                     latent.rate) -
                     priors_.latent_rate.log_density(latent_family(),
                                                     latent_.shape,
                                                     latent_.rate);
    }
    // Unlike in the moves of single cases, the periods are not drawn from their laws, so both
    // densities enter in full: the new times under the new laws against the old times under the
    // old laws.
    for (int c = 0; c < n; c++) {
        log_ratio +=
            latent.log_density(new_onsets[c] - new_infections[c]) -
            latent_.log_density(onsets[c] - infections[c]) +
            period.log_density(removals[c] - new_onsets[c]) -
            period_.log_density(removals[c] - onsets[c]);
    }
    if (!(log_ratio == log_ratio) || !accept(log_ratio, random)) return false;
    adopt(candidate, beta, latent, period);
    accepted_[2 + k]++;
    return true;
}

// Proposes the beta that keeps beta * pressure, and with it the exponential term of the
// likelihood. The likelihood's beta^(n - 1) and the Jacobian of the map together give n times the
// log ratio. Pressure going from 100 to 125 takes beta from 0.5 to 0.4, and 50 cases add 50 *
// log(0.8), about -11.2. Each beta is judged under the mean period of its own law, which matters
// for a prior on R0.
double SeirSampler::follow_pressure(const SeirTerms &proposed,
                                    const PeriodDistribution &period,
                                    double &log_ratio) const
{
    const double pressure = index_.terms().pressure;
    const double beta = beta_ * pressure / proposed.pressure;
    log_ratio = log_ratio +
                index_.cases() * std::log(pressure / proposed.pressure) +
                priors_.beta.log_density(beta, mean_period(period)) -
                priors_.beta.log_density(beta_, mean_period(period_));
    return beta;
}

PeriodFamily SeirSampler::latent_family() const
{
    return latent_.family == LatentFamily::gamma ? PeriodFamily::gamma
                                                 : PeriodFamily::exponential;
}

// With a prior on R0, beta's prior rate depends on the mean period. This has to run after the last
// change of the period law in an iteration and before the moves that use beta_marginal_, or they
// would weigh the pressure with an outdated rate.
void SeirSampler::follow_mean_period()
{
    if (priors_.beta.on_r0) {
        beta_marginal_.set_prior_rate(
            priors_.beta.given_mean(mean_period(period_)).rate);
    }
}

void SeirSampler::adopt(const SeirEventIndex::Candidate &candidate,
                        double beta, const LatentDistribution &latent,
                        const PeriodDistribution &period)
{
    index_.adopt(candidate);
    beta_ = beta;
    latent_ = latent;
    period_ = period;
}

// Shifts length between the latent and the infectious period while the sum of the two means stays
// fixed. Infections and removals stay put and the onsets move. It runs when trades_ is set, as the
// formulas need both laws exponential.
bool SeirSampler::trade_move(double sigma, RandomSource &random)
{
    proposals_[6]++;
    const int n = index_.cases();
    // Rates 0.5 and 0.25 have means 2 and 4, so the sum is 6 and the share 1/3. A step to logit 0
    // makes the share 1/2 and both new rates (1 + 1) / 6 = 1/3, which gives means 3 and 3, again
    // with sum 6.
    const double delta = latent_.rate, gamma = period_.rate;
    const double mean = 1 / delta + 1 / gamma;
    const double share = (1 / delta) / mean;
    const double logit = std::log(share) - std::log1p(-share) +
                         sigma * random.normal();
    /* u' = 1 / (1 + exp(-logit)), 1 - u' = 1 / (1 + exp(logit)). */
    const double new_delta = (1 + std::exp(-logit)) / mean;
    const double new_gamma = (1 + std::exp(logit)) / mean;
    // A very large logit of either sign overflows one exp to infinity; such a proposal is dropped
    // here, before the rates are used.
    if (!(new_delta > 0 && new_gamma > 0 && std::isfinite(new_delta) &&
          std::isfinite(new_gamma))) {
        return false;
    }
    const std::vector<double> &infections = index_.infection_times();
    const std::vector<double> &onsets = index_.onset_times();
    const std::vector<double> &removals = index_.removal_times();
    std::vector<double> new_onsets(onsets);
    // The Jacobian of the step: with the sum of the means fixed, the area element of the two rates
    // is proportional to their product when measured in the logit of the share.
    double log_ratio = std::log(new_delta * new_gamma / (delta * gamma));
    LatentDistribution traded_latent = latent_;
    PeriodDistribution traded_period = period_;
    traded_latent.rate = new_delta;
    traded_period.rate = new_gamma;
    for (int c = 0; c < n; c++) {
        /* A known onset stays: its periods are coordinates of their own,
         * their densities in the ratio. */
        if (onset_windows_.known(c)) {
            const double l = onsets[c] - infections[c];
            const double d = removals[c] - onsets[c];
            log_ratio += traded_latent.log_density(l) +
                         traded_period.log_density(d) -
                         latent_.log_density(l) - period_.log_density(d);
            continue;
        }
        // Given the total t, the latent part l has density proportional to exp(-(delta - gamma) *
        // l) on 0 to t. Sending l to the same quantile under the new rates cancels that density
        // against the map's Jacobian, so the case contributes just the density of its total, a sum
        // of two exponentials.
        const double t = removals[c] - infections[c];
        const double l = onsets[c] - infections[c];
        const double new_l = split_at_quantile(
            split_quantile(l, t, delta - gamma), t, new_delta - new_gamma);
        new_onsets[c] = infections[c] + new_l;
        if (!(infections[c] < new_onsets[c] && new_onsets[c] < removals[c])) {
            return false;
        }
        log_ratio += log_hypoexponential(t, new_delta, new_gamma) -
                     log_hypoexponential(t, delta, gamma);
    }
    if (!onset_windows_.hold(new_onsets)) return false;
    const SeirEventIndex::Candidate candidate =
        index_.candidate(infections, new_onsets);
    const SeirTerms &terms = candidate.terms;
    if (!terms.feasible()) return false;
    log_ratio = log_ratio + terms.sum_log_counts - index_.terms().sum_log_counts;
    LatentDistribution latent = latent_;
    PeriodDistribution period = period_;
    latent.rate = new_delta;
    period.rate = new_gamma;
    const double beta = follow_pressure(terms, period, log_ratio);
    log_ratio = log_ratio +
                priors_.latent_rate.log_density(PeriodFamily::exponential, 1,
                                                new_delta) -
                priors_.latent_rate.log_density(PeriodFamily::exponential, 1,
                                                delta) +
                priors_.rate.log_density(PeriodFamily::exponential, 1,
                                         new_gamma) -
                priors_.rate.log_density(PeriodFamily::exponential, 1, gamma);
    if (!(log_ratio == log_ratio) || !accept(log_ratio, random)) return false;
    adopt(candidate, beta, latent, period);
    accepted_[6]++;
    return true;
}

// Redraws the first infected case and a partner together, so that the first place can pass between
// them in one step. Beta is integrated out here and handed to adopt unchanged.
void SeirSampler::index_case_move(RandomSource &random)
{
    proposals_[7]++;
    const std::vector<double> &removals = index_.removal_times();
    std::vector<double> infections = index_.infection_times();
    std::vector<double> onsets = index_.onset_times();
    const int a = IndexCaseChoice::index_case(infections);
    const int b = index_choice_.partner(a, random);
    double weights = 0;
    for (int c : {a, b}) {
        if (has_windows()) {
            // The old weight has to be taken before propose_within overwrites onsets[c]; added
            // over the pair, the result is new minus old.
            weights -= latent_weight(c, onsets[c]);
            if (!propose_within(c, onsets[c], infections[c], random)) return;
            weights += latent_weight(c, onsets[c]);
        } else {
            onsets[c] = removals[c] - period_.draw(random);
            infections[c] = onsets[c] - latent_.draw(random);
        }
        if (!(onsets[c] < removals[c] && infections[c] < onsets[c])) return;
    }
    // The choice of the pair depends on who is infected first, so its chance can differ for the
    // move back. A ratio that is not finite ends the move.
    double log_ratio = weights + index_choice_.log_ratio(
        a, b, IndexCaseChoice::index_case(infections));
    if (!std::isfinite(log_ratio)) return;
    const SeirEventIndex::Candidate candidate =
        index_.candidate(infections, onsets);
    const SeirTerms &terms = candidate.terms;
    if (!terms.feasible()) return;
    const SeirTerms &now = index_.terms();
    log_ratio += terms.sum_log_counts - now.sum_log_counts +
                 beta_marginal_.log_ratio(now.pressure,
                                          terms.pressure - now.pressure);
    if (!(log_ratio == log_ratio) || !accept(log_ratio, random)) return;
    adopt(candidate, beta_, latent_, period_);
    accepted_[7]++;
}

// Draws the periods of a case within its windows, onset first and then the infection given that
// onset. Returns false when no valid pair comes out; the outputs may then be partly overwritten.
// The onset needs no weight: its restriction depends on the removal, which stays put.
bool SeirSampler::propose_within(int c, double &onset, double &infection,
                                 RandomSource &random) const
{
    const double removal = index_.removal_time(c);
    const TimeWindow on = onset_windows_.of(c);
    if (on.known()) {
        onset = index_.onset_time(c);
    } else {
        onset = on.bounded() ? removal - draw_between(period_,
                                                      removal - on.latest,
                                                      removal - on.earliest,
                                                      random)
                             : removal - period_.draw(random);
        if (!(onset < removal) || !on.contains(onset)) return false;
    }
    const TimeWindow in = infection_windows_.of(c);
    if (latent_.family == LatentFamily::fixed) {
        infection = onset - latent_.length;
    } else if (in.known()) {
        infection = in.earliest;
    } else if (in.bounded()) {
        const PeriodDistribution latent = as_period(latent_);
        // An onset at 4 with an infection window of 5 to 7 would need a latent period of -3 to -1.
        // Such an interval holds no mass, so there is nothing to draw from and the proposal fails.
        if (!std::isfinite(log_mass_between(latent, onset - in.latest,
                                            onset - in.earliest))) {
            return false;
        }
        infection = onset - draw_between(latent, onset - in.latest,
                                         onset - in.earliest, random);
    } else {
        infection = onset - latent_.draw(random);
    }
    return infection < onset && in.contains(infection);
}

// The log of target over proposal for the latent part, up to terms that cancel. An unrestricted
// draw cancels fully and gives 0; a restricted draw leaves the mass of its interval; a known
// infection is not drawn at all, so its full density stays. Callers use the difference of new and
// old.
double SeirSampler::latent_weight(int c, double onset) const
{
    const TimeWindow in = infection_windows_.of(c);
    if (latent_.family == LatentFamily::fixed || !in.bounded()) return 0;
    if (in.known()) return latent_.log_density(onset - in.earliest);
    return log_mass_between(as_period(latent_), onset - in.latest,
                            onset - in.earliest);
}

std::vector<int> SeirSampler::random_infectors(RandomSource &random) const
{
    /* A walk through the events in time order keeps the cases infectious
     * at each time (onset strictly before, removal not before): at equal
     * times infections come first, then onsets, then removals, each in
     * case order, as the index keeps them. */
    const int n = index_.cases();
    const std::vector<std::pair<double, int>> infections =
        index_.infection_order();
    const std::vector<std::pair<double, int>> onsets = index_.onset_order();
    const std::vector<std::pair<double, int>> &removals =
        index_.removal_order();
    std::vector<int> infector(n, -1), active, place(n, -1);
    active.reserve(n);
    int p = 0, o = 0, m = 0;
    while (p < n || o < n || m < n) {
        const double ti = p < n ? infections[p].first : HUGE_VAL;
        const double to = o < n ? onsets[o].first : HUGE_VAL;
        const double tr = m < n ? removals[m].first : HUGE_VAL;
        if (p < n && ti <= to && ti <= tr) {
            const int c = infections[p++].second;
            if (!active.empty()) {
                infector[c] = active[random.index((int) active.size())];
            }
        } else if (o < n && to <= tr) {
            const int c = onsets[o++].second;
            place[c] = (int) active.size();
            active.push_back(c);
        } else {
            const int c = removals[m++].second;
            // Takes a case out in constant time by letting the last active case fill the gap. With
            // active = {4, 7, 9}, removing 4 gives {9, 7} and place[9] = 0. The list cannot be
            // empty here, as each onset comes before its own removal.
            const int last = active.back();
            active[place[c]] = last;
            place[last] = place[c];
            active.pop_back();
        }
    }
    return infector;
}

/* With infectors, they are drawn afresh from the times (so the times keep
 * their distribution with the infectors summed out), the cases moved with
 * them, and the times handed back to the index in their order, the
 * infectors dropped. */
void SeirSampler::move_times(RandomSource &random)
{
    const int n = index_.cases();
    const bool latent_moves = latent_.family != LatentFamily::fixed;
    if (options_.infector_moves) infector_moves_.start(index_, random);
    auto move = [&](int c) {
        move_case(c, random);
        if (latent_moves) move_latent(c, random);
    };
    if (options_.move_fraction >= 1) {
        for (int c = 0; c < n; c++) move(c);
    } else {
        // Cases are drawn with replacement, so one may move twice and another not at all. Rounding
        // up keeps at least one move for a positive fraction: 0.3 of 25 cases is 7.5, so 8 moves.
        const int moves =
            static_cast<int>(std::ceil(options_.move_fraction * n));
        for (int m = 0; m < moves; m++) move(random.index(n));
    }
    if (!options_.infector_moves) return;
    index_.adopt_in_order(infector_moves_.infection_order(),
                          infector_moves_.onset_order());
    if (!index_.terms().feasible()) {
        throw std::logic_error(
            "the moves of the times left an impossible history");
    }
}

void SeirSampler::ridge_moves(RandomSource &random)
{
    const int n = index_.cases();
    std::vector<double> d(n);
    for (int c = 0; c < n; c++) {
        d[c] = index_.removal_time(c) - index_.onset_time(c);
    }
    // The tries are given no times to change, so the history enters through these three numbers,
    // computed once for all of them.
    const RidgeStatistics history{n, index_.terms().pressure,
                                  ridge_rate_statistic(period_, d)};
    for (int t = 0; t < RIDGE_TRIES; t++) {
        proposals_[8]++;
        if (ridge_move_(history, beta_, period_, random)) accepted_[8]++;
    }
}

void SeirSampler::iterate(RandomSource &random, ShapeStep &shape_step)
{
    /* One try of each scale move (and TRADE_TRIES trade moves), with a
     * step drawn from SCALE_STEPS. */
    auto step = [&random]() { return SCALE_STEPS[random.index(4)]; };
    auto scale = [&](ScaledPeriods kind, double sigma) {
        StepAdapter &tuned = steps_[static_cast<int>(kind)];
        const bool accepted = scale_move(kind, tuned.factor() * sigma, random);
        // Tuning ends when adapting() turns false; a step size that kept following the chain's
        // past could disturb the law the draws settle to.
        if (adapting()) tuned.update(accepted);
    };
    if (latent_.family != LatentFamily::fixed) {
        scale(ScaledPeriods::latent, step());
        scale(ScaledPeriods::split, step());
        scale(ScaledPeriods::windows, step());
        if (trades_) {
            StepAdapter &tuned = steps_[STEP_KINDS - 1];
            for (int t = 0; t < TRADE_TRIES; t++) {
                const bool accepted =
                    trade_move(tuned.factor() * step(), random);
                if (adapting()) tuned.update(accepted);
            }
        }
    } else {
        for (int t = 0; t < FIXED_SCALE_TRIES; t++) {
            scale(ScaledPeriods::infectious,
                  FIXED_SCALE_STEPS[random.index(4)]);
        }
    }
    update_latent(random, shape_step);
    update_period(random, shape_step);
    ridge_moves(random);
    follow_mean_period();
    move_times(random);
    index_case_move(random);
    if (!removal_windows_.empty()) move_removals(random);
    // Adding up small changes to the running terms also adds up their rounding errors, which the
    // refresh clears.
    if (++iterations_ % REFRESH_EVERY == 0) index_.refresh();
    /* After the moves of the times, which leave beta behind. */
    update_beta(random);
}

}  // namespace labelled
}  // namespace contagium
