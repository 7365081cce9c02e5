/*
 * Samples infection times, period parameters and layer rates by Markov chain Monte Carlo, with
 * running terms that make a single-case move cheap. The counts, hazards and pressures must agree
 * with the event index and the rates whenever a step begins. Moves of one case adjust them in
 * place, the scale move replaces them from a full computation, and a draw of the rates rebuilds
 * the hazards. A periodic refresh recomputes everything from the times, which removes the rounding
 * error that repeated additions leave.
 */
#include "grouped_sir_sampler.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "layer_rates.h"

namespace contagium {
namespace labelled {

namespace {
/* Iterations between two refreshes of the running terms. */
const std::int64_t REFRESH_EVERY = 100;
/* The log-scale step of the joint scale move. */
const double SCALE_STEP = 0.2;
}

// The checks read layers_ and beta_, not the parameters, which have been moved from by then.
// Feasibility is tested last because it needs the terms that refresh() computes.
GroupedSirSampler::GroupedSirSampler(
    const std::vector<double> &infections,
    const std::vector<double> &removals, double population,
    std::vector<GroupLayer> layers, std::vector<double> beta,
    PeriodDistribution period, GroupedSirPriors priors, bool update_times)
    : index_(infections, removals, population), layers_(std::move(layers)),
      beta_(std::move(beta)), period_(period), priors_(std::move(priors)),
      update_times_(update_times)
{
    const std::size_t n = infections.size();
    if (beta_.size() != layers_.size() + 1 ||
        priors_.beta.size() != beta_.size()) {
        throw std::invalid_argument(
            "one rate and one prior are needed per layer and the community");
    }
    for (const GroupLayer &layer : layers_) {
        if (layer.group_of_case.size() != n) {
            throw std::invalid_argument("every layer needs a group per case");
        }
    }
    for (std::size_t j = 0; j < n; j++) {
        // Written as a negation so that a NaN time is rejected as well.
        if (!(infections[j] < removals[j])) {
            throw std::invalid_argument(
                "every case must be infected before its removal");
        }
    }
    own_counts_.assign(beta_.size(), 0);
    // Case by case, then layer by layer: with two group layers, case c's groups lie at 2c and 2c +
    // 1.
    for (std::size_t c = 0; c < n; c++) {
        for (const GroupLayer &layer : layers_) {
            groups_.push_back(layer.group_of_case[c]);
        }
    }
    pressure_change_.assign(beta_.size(), 0.0);
    refresh();
    if (!index_.terms().feasible()) {
        throw std::invalid_argument(
            "the starting history is impossible: some infection after the "
            "first finds no infective");
    }
}

void GroupedSirSampler::refresh()
{
    index_.refresh();
    GroupedTerms terms = grouped_terms_from_scratch(
        index_.infection_times(), index_.removal_times(),
        index_.population(), layers_);
    adopt_counts(terms);
    pressure_ = std::move(terms.pressure);
    // The index keeps its own running community pressure; taking it over here and after each
    // accepted move keeps the two from drifting apart.
    pressure_[0] = index_.terms().pressure;
    recompute_hazards();
}

// Turns the [layer][case] counts into the case-first layout that move_case reads.
void GroupedSirSampler::adopt_counts(const GroupedTerms &terms)
{
    const int n = index_.cases();
    counts_.resize(static_cast<std::size_t>(n) * layers());
    for (int c = 0; c < n; c++) {
        for (int l = 0; l < layers(); l++) count(l, c) = terms.counts[l][c];
    }
}

double GroupedSirSampler::hazard_of(int c) const
{
    double h = 0;
    for (int l = 0; l < layers(); l++) h += beta_[l] * count(l, c);
    return h;
}

void GroupedSirSampler::recompute_hazards()
{
    const int n = index_.cases();
    hazard_.resize(n);
    for (int c = 0; c < n; c++) hazard_[c] = hazard_of(c);
}

std::vector<double> GroupedSirSampler::periods() const
{
    const int n = index_.cases();
    std::vector<double> d(n);
    for (int c = 0; c < n; c++) {
        d[c] = index_.removal_time(c) - index_.infection_time(c);
    }
    return d;
}

// Uses the stored hazards, so they must match the current rates and counts. A case with no
// infective at its infection, the index case, has hazard 0 and is left out of the logarithms.
double GroupedSirSampler::log_likelihood() const
{
    double value = 0;
    for (int c = 0; c < index_.cases(); c++) {
        if (count(0, c) > 0) value += std::log(hazard_[c]);
    }
    for (int l = 0; l < layers(); l++) value -= beta_[l] * pressure_[l];
    return value + period_.log_density_sum(periods());
}

double GroupedSirSampler::share(int l) const
{
    double total = 0;
    int infections = 0;
    for (int c = 0; c < index_.cases(); c++) {
        if (count(0, c) == 0) continue;
        // With rates 0.2 and 0.5 and counts 2 and 1 the hazard is 0.9, so this case adds 0.4 / 0.9
        // = 0.44 to the community and 0.56 to the layer.
        total += beta_[l] * count(l, c) / hazard_[c];
        infections++;
    }
    return infections > 0 ? total / infections : 0;
}

void GroupedSirSampler::update_period(RandomSource &random, ShapeStep &shape_step)
{
    draw_layered_period(period_, periods(), priors_.shape, priors_.rate,
                        priors_.beta, beta_, random, shape_step);
}

// The infections are attributed under the old rates before new ones are drawn. The stored hazards
// contain the rates, so they are rebuilt at the end; move_case divides by them.
void GroupedSirSampler::update_rates(RandomSource &random)
{
    const std::vector<double> caused = infections_by_layer(
        index_.cases(), beta_, [this](int l, int c) { return count(l, c); }, random);
    draw_layer_rates(beta_, priors_.beta, mean_period(period_), caused,
                     pressure_, random);
    recompute_hazards();
}

/* The proposal's density cancels against the period term, leaving the
 * change of the infection terms at the current rates. */
void GroupedSirSampler::move_case(int c, RandomSource &random)
{
    // Counted before the early returns, so impossible proposals lower the acceptance rate.
    proposals_++;
    const double removal = index_.removal_time(c);
    const double t = removal - period_.draw(random);
    if (!(t < removal)) return;  /* a period rounded to 0 */
    const SirMoveEffect effect = index_.evaluate(c, t);
    if (!effect.feasible(index_.terms().zero_counts)) return;
    const double a = index_.infection_time(c);
    // An earlier infection adds c to the infectives seen by the cases it passes: moving c from 5
    // to 3 gives a case infected at 4 one more. Both times lie before c's removal, so c is
    // infective over the whole stretch.
    const int step = t < a ? 1 : -1;
    const int L = layers();

    double log_ratio = 0;
    passed_.clear();
    passed_hazard_.clear();
    /* The ratios of the passed cases' hazards, multiplied together and
     * logged only when the product leaves a range far inside the
     * doubles', so that no product overflows or underflows. */
    double product = 1;
    const int *own_groups = &groups_[static_cast<std::size_t>(c) * (L - 1)];
    for (int p = effect.first; p < effect.last; p++) {
        if (p == effect.position) continue;
        const int j = index_.case_at(p);
        const int *counts = &counts_[static_cast<std::size_t>(j) * L];
        const int *groups = &groups_[static_cast<std::size_t>(j) * (L - 1)];
        // The new hazard is worked out without touching counts_, so a rejected move has nothing to
        // undo.
        double h = beta_[0] * (counts[0] + step);
        for (int l = 1; l < L; l++) {
            h += beta_[l] *
                 (counts[l] + (groups[l - 1] == own_groups[l - 1] ? step : 0));
        }
        // The old index case has a stored hazard of 0 and the new one would get 0; both are kept
        // out of the product, where they would cause a division by zero or a log of zero.
        if (counts[0] == 0) {
            log_ratio += std::log(h);  /* the index case no longer */
        } else if (counts[0] + step == 0) {
            log_ratio -= std::log(hazard_[j]);  /* the new index case */
        } else {
            product *= h / hazard_[j];
            // If each ratio were 2, the product would be logged and reset at the 333rd case, at
            // about 1.7e100.
            if (!(product > 1e-100 && product < 1e100)) {
                log_ratio += std::log(product);
                product = 1;
            }
        }
        passed_.push_back(j);
        passed_hazard_.push_back(h);
    }

    log_ratio += std::log(product);
    own_counts_[0] = effect.new_count;
    pressure_change_[0] = effect.pressure_change;
    double own_hazard = beta_[0] * effect.new_count;
    for (int l = 1; l < L; l++) {
        const GroupLayer &layer = layers_[l - 1];
        const int g = layer.group_of_case[c];
        int count = 0;
        // Group mates who are never infected are exposed to c for a - t longer: three of them and
        // a move from 5 to 3 add 6.
        double change = layer.never_infected[g] * (a - t);
        for (int k : layer.members[g]) {
            if (k == c) continue;
            const double ik = index_.infection_time(k);
            const double rk = index_.removal_time(k);
            count += infective_at(ik, rk, t);
            // Each pair counts both ways: k's infective period up to c's infection, then c's
            // infective period up to k's infection, each at the new time less the old.
            change += shared_time(ik, rk, t) - shared_time(ik, rk, a) +
                      shared_time(t, removal, ik) -
                      shared_time(a, removal, ik);
        }
        own_counts_[l] = count;
        pressure_change_[l] = change;
        own_hazard += beta_[l] * count;
    }
    if (effect.new_count > 0) log_ratio += std::log(own_hazard);
    if (count(0, c) > 0) log_ratio -= std::log(hazard_[c]);
    for (int l = 0; l < L; l++) log_ratio -= beta_[l] * pressure_change_[l];
    // A NaN ratio fails both comparisons and is rejected. A uniform is drawn only when the ratio
    // is negative.
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) return;

    index_.apply(effect);
    for (std::size_t i = 0; i < passed_.size(); i++) {
        const int j = passed_[i];
        count(0, j) += step;
        for (int l = 1; l < L; l++) {
            if (shares(l, j, c)) count(l, j) += step;
        }
        hazard_[j] = passed_hazard_[i];
    }
    for (int l = 0; l < L; l++) {
        count(l, c) = own_counts_[l];
        pressure_[l] += pressure_change_[l];
    }
    // Must follow apply(), and replaces the sum the loop has just formed for the community.
    pressure_[0] = index_.terms().pressure;
    hazard_[c] = own_hazard;
    accepted_++;
}



/* The map (d, theta, beta) -> (s d, theta / s^k, beta / s), k the power
 * of the period the rate multiplies (the shape for Weibull periods, else
 * 1), has Jacobian s^(n - k - layers); s = exp(e), e symmetric. */
void GroupedSirSampler::scale_move(RandomSource &random)
{
    // For e = 0.2, s is 1.22: a period of 10 before a removal at 20 becomes 12.2, and the
    // infection moves from 10 to 7.8.
    const double e = SCALE_STEP * random.normal();
    const double s = std::exp(e);
    const int n = index_.cases();
    std::vector<double> d = periods(), moved_d(n), moved(n);
    for (int c = 0; c < n; c++) {
        moved_d[c] = s * d[c];
        moved[c] = index_.removal_time(c) - moved_d[c];
    }
    GroupedTerms proposal = grouped_terms_from_scratch(
        moved, index_.removal_times(), index_.population(), layers_);
    if (!proposal.feasible()) return;
    // Recomputed rather than taken from the running terms, so both sides of the ratio come from
    // the same calculation.
    GroupedTerms current = grouped_terms_from_scratch(
        index_.infection_times(), index_.removal_times(),
        index_.population(), layers_);
    ScaledRates scaled = scaled_rates(period_, beta_, n, e);
    const double log_ratio =
        layered_log_posterior(proposal, scaled.beta, scaled.period, moved_d,
                              priors_.beta, priors_.rate) -
        layered_log_posterior(current, beta_, period_, d, priors_.beta,
                              priors_.rate) +
        scaled.log_jacobian;
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) return;
    index_.adopt(index_.candidate(moved));
    adopt_counts(proposal);
    pressure_ = std::move(proposal.pressure);
    pressure_[0] = index_.terms().pressure;
    beta_ = std::move(scaled.beta);
    period_ = scaled.period;
    // Needs both the new counts and the new rates, so it comes after both are stored.
    recompute_hazards();
    scale_accepted_++;
}

// With update_times_ false the infection times stay fixed and just the period and rates are drawn.
void GroupedSirSampler::iterate(RandomSource &random, ShapeStep &shape_step)
{
    update_period(random, shape_step);
    if (update_times_) scale_move(random);
    if (update_times_) {
        for (int c = 0; c < index_.cases(); c++) move_case(c, random);
    }
    // Placed before the rate draw so that it sees fresh pressures. After resume_after(250) the
    // next refresh comes 50 iterations later, as in an unbroken run.
    if (++iterations_ % REFRESH_EVERY == 0) refresh();
    update_rates(random);
}

}  // namespace labelled
}  // namespace contagium
