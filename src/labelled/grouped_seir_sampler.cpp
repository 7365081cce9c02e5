/*
 * Runs a Markov chain over the unseen infection and onset times of a layered SEIR epidemic
 * together with its rates and period distributions. Counts, pressures and hazards are kept as
 * running terms: single-case moves update them by differences, while the scale move and the
 * periodic refresh replace them from scratch. The hazards depend on both the counts and the rates,
 * so whatever changes either must bring them up to date before the next case is moved. Every
 * accepted move keeps each case's times in order and leaves exactly one case without an infective.
 */
#include "grouped_seir_sampler.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "layer_rates.h"

namespace contagium {
namespace labelled {

namespace {
// Accepted case moves add differences to the pressures, so rounding errors build up until a
// rebuild discards them.
const std::int64_t REFRESH_EVERY = 100;
// Standard deviation of the log scale factor: a step of one deviation multiplies the periods by
// exp(0.2), about 1.22.
const double SCALE_STEP = 0.2;
}

GroupedSeirSampler::GroupedSeirSampler(
    SeirTimes times, double population, std::vector<GroupLayer> layers,
    std::vector<double> beta, LatentDistribution latent,
    bool latent_estimated, PeriodDistribution period,
    GroupedSeirPriors priors)
    : times_(std::move(times)), population_(population),
      layers_(std::move(layers)), beta_(std::move(beta)), latent_(latent),
      latent_estimated_(latent_estimated), period_(period),
      priors_(std::move(priors))
{
    const int n = times_.cases();
    // The sizes are checked before refresh(), which indexes the rates by layer and the groups by
    // case.
    if (beta_.size() != layers_.size() + 1 ||
        priors_.beta.size() != beta_.size()) {
        throw std::invalid_argument(
            "one rate and one prior are needed per layer and the community");
    }
    for (const GroupLayer &layer : layers_) {
        if (static_cast<int>(layer.group_of_case.size()) != n) {
            throw std::invalid_argument("every layer needs a group per case");
        }
    }
    for (int c = 0; c < n; c++) {
        // The negated form also refuses NaN times. The strict order established here is what later
        // moves preserve.
        if (!(times_.infection_time(c) < times_.onset_time(c) &&
              times_.onset_time(c) < times_.removal_time(c))) {
            throw std::invalid_argument(
                "every case must be infected before its onset, and become "
                "infectious before its removal");
        }
    }
    own_counts_.assign(beta_.size(), 0);
    pressure_change_.assign(beta_.size(), 0.0);
    refresh();
    if (zero_counts_ != 1) {
        throw std::invalid_argument(
            "the starting history is impossible: some infection after the "
            "first finds no infective");
    }
}

// The order flag of the terms is not kept, since the constructor and the moves maintain the order
// themselves.
void GroupedSeirSampler::refresh()
{
    GroupedTerms terms = grouped_seir_terms_from_scratch(
        times_.infections(), times_.onsets(), times_.removals(), population_,
        layers_);
    counts_ = std::move(terms.counts);
    pressure_ = std::move(terms.pressure);
    zero_counts_ = terms.zero_counts;
    recompute_hazards();
}

double GroupedSeirSampler::hazard_of(int c) const
{
    double h = 0;
    for (int l = 0; l < layers(); l++) h += beta_[l] * counts_[l][c];
    return h;
}

// Needed after any wholesale change of the rates or the counts; propose() instead renews just the
// hazards it touches.
void GroupedSeirSampler::recompute_hazards()
{
    hazard_.resize(times_.cases());
    for (int c = 0; c < times_.cases(); c++) hazard_[c] = hazard_of(c);
}

std::vector<double> GroupedSeirSampler::infectious_periods() const
{
    std::vector<double> d(times_.cases());
    for (int c = 0; c < times_.cases(); c++) {
        d[c] = times_.removal_time(c) - times_.onset_time(c);
    }
    return d;
}

// Every family other than gamma maps to exponential, a fixed one included.
PeriodFamily GroupedSeirSampler::latent_family() const
{
    return latent_.family == LatentFamily::gamma ? PeriodFamily::gamma
                                                 : PeriodFamily::exponential;
}

double GroupedSeirSampler::log_likelihood() const
{
    double value = 0;
    for (int c = 0; c < times_.cases(); c++) {
        if (counts_[0][c] > 0) value += std::log(hazard_[c]);
        value += latent_.log_density(times_.onset_time(c) -
                                     times_.infection_time(c));
    }
    for (int l = 0; l < layers(); l++) value -= beta_[l] * pressure_[l];
    return value + period_.log_density_sum(infectious_periods());
}

// Averages, over the infections after the index case, the probability that layer l caused each
// one. With rates 0.5 and 2 and counts 3 and 1, the community's part is 1.5 / 3.5, about 0.43, and
// the layer's 0.57; over all layers the shares sum to 1.
double GroupedSeirSampler::share(int l) const
{
    double total = 0;
    int infections = 0;
    for (int c = 0; c < times_.cases(); c++) {
        if (counts_[0][c] == 0) continue;
        total += beta_[l] * counts_[l][c] / hazard_[c];
        infections++;
    }
    return infections > 0 ? total / infections : 0;
}

void GroupedSeirSampler::update_latent(RandomSource &random,
                                       ShapeStep &shape_step)
{
    if (!latent_estimated_) return;
    const int n = times_.cases();
    std::vector<double> l(n);
    double total = 0;
    for (int c = 0; c < n; c++) {
        l[c] = times_.onset_time(c) - times_.infection_time(c);
        total += l[c];
    }
    if (latent_.family == LatentFamily::gamma) {
        ShapeDensity density(PeriodFamily::gamma, l, priors_.latent_shape,
                             priors_.latent_rate);
        latent_.shape = shape_step(latent_.shape, density, random);
    }
    // The shape is updated first because the rate's prior and its gamma parameters are both taken
    // at the new shape. The latent periods enter through their sum: a prior rate of 1 and periods
    // 2 and 3 give a rate parameter of 6.
    const GammaPrior rate_prior =
        priors_.latent_rate.given_shape(latent_family(), latent_.shape);
    latent_.rate = random.gamma(
        rate_prior.shape + n * latent_.rate_shape_per_case(),
        rate_prior.rate + total);
}

void GroupedSeirSampler::update_period(RandomSource &random, ShapeStep &shape_step)
{
    draw_layered_period(period_, infectious_periods(), priors_.shape, priors_.rate,
                        priors_.beta, beta_, random, shape_step);
}

void GroupedSeirSampler::update_rates(RandomSource &random)
{
    // Each infection is attributed to a layer using the old rates, and the new rates are then
    // drawn given the number attributed to each layer.
    const std::vector<double> caused = infections_by_layer(
        times_.cases(), beta_, [this](int l, int c) { return counts_[l][c]; }, random);
    draw_layer_rates(beta_, priors_.beta, mean_period(period_), caused,
                     pressure_, random);
    recompute_hazards();
}



/* The infectious periods scaled by s with the latent periods held, the
 * period's rate by s^-k and every rate by 1 / s: Jacobian
 * s^(n - k - layers), as in the SIR sampler. */
void GroupedSeirSampler::scale_move(RandomSource &random)
{
    const double e = SCALE_STEP * random.normal();
    const double s = std::exp(e);
    const int n = times_.cases();
    std::vector<double> d = infectious_periods(), moved_d(n), onsets(n),
                        infections(n);
    // Removals stay put, so a longer period pushes the onset back and the infection with it. With
    // removal 10, onset 6, infection 4 and s = 1.5, the period grows from 4 to 6, the onset moves
    // to 4 and the infection to 2.
    for (int c = 0; c < n; c++) {
        moved_d[c] = s * d[c];
        onsets[c] = times_.removal_time(c) - moved_d[c];
        infections[c] =
            onsets[c] - (times_.onset_time(c) - times_.infection_time(c));
    }
    GroupedTerms proposal = grouped_seir_terms_from_scratch(
        infections, onsets, times_.removals(), population_, layers_);
    if (!proposal.feasible()) return;
    // Recomputed rather than read from the running terms, so both sides of the ratio come from the
    // same calculation, free of accumulated rounding.
    GroupedTerms current = grouped_seir_terms_from_scratch(
        times_.infections(), times_.onsets(), times_.removals(), population_,
        layers_);
    ScaledRates moved = scaled_rates(period_, beta_, n, e);
    // The latent densities are left out because the move does not change the latent periods.
    const double log_ratio =
        layered_log_posterior(proposal, moved.beta, moved.period, moved_d,
                              priors_.beta, priors_.rate) -
        layered_log_posterior(current, beta_, period_, d, priors_.beta,
                              priors_.rate) +
        moved.log_jacobian;
    // A NaN ratio fails both comparisons and is rejected. The uniform is drawn only when the ratio
    // is negative.
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) return;
    for (int c = 0; c < n; c++) times_.set(c, infections[c], onsets[c]);
    counts_ = std::move(proposal.counts);
    pressure_ = std::move(proposal.pressure);
    zero_counts_ = proposal.zero_counts;
    beta_ = std::move(moved.beta);
    period_ = moved.period;
    recompute_hazards();
}

/* The change of the infection terms at the current rates: case c's
 * infectious window moves from [M, R) to [m, R), which changes the counts
 * of the other cases infected in between, and its infection from I to t,
 * which changes its own counts and the time it spends susceptible. */
void GroupedSeirSampler::propose(int c, double t, double m,
                                 RandomSource &random)
{
    // Counted before the order check, so impossible proposals lower the acceptance rate as well.
    proposals_++;
    const double removal = times_.removal_time(c);
    if (!(t < m && m < removal)) return;
    const double a = times_.infection_time(c), onset = times_.onset_time(c);
    const int n = times_.cases(), L = layers();
    for (int l = 0; l < L; l++) {
        own_counts_[l] = 0;
        pressure_change_[l] = 0;
    }
    changed_.clear();
    change_.clear();
    double log_ratio = 0;
    int zero_change = 0;
    for (int j = 0; j < n; j++) {
        if (j == c) continue;
        const double ij = times_.infection_time(j);
        const double mj = times_.onset_time(j), rj = times_.removal_time(j);
        // Is +1, 0 or -1. If the onset moves from 5 to 3 with removal at 9, a case infected at 4
        // gains c as an infective and gets +1.
        const int step = infective_at(m, removal, ij) -
                         infective_at(onset, removal, ij);
        const bool in = infective_at(mj, rj, t);
        // The first two terms are the change in c's exposure to j, the last two the change in j's
        // exposure to c. If j is infectious from 2 to 8 and c's infection moves from 4 to 6, the
        // first pair gives 4 - 2 = 2.
        const double pressure = shared_time(mj, rj, t) -
                                shared_time(mj, rj, a) +
                                shared_time(m, removal, ij) -
                                shared_time(onset, removal, ij);
        own_counts_[0] += in;
        pressure_change_[0] += pressure;
        // Collects the total rate at which c acts on j: the community's plus that of each layer
        // where they share a group. It is the amount j's hazard gains or loses with c.
        double shared_rate = beta_[0];
        for (int l = 1; l < L; l++) {
            const std::vector<int> &g = layers_[l - 1].group_of_case;
            if (g[j] != g[c]) continue;
            own_counts_[l] += in;
            pressure_change_[l] += pressure;
            shared_rate += beta_[l];
        }
        if (step == 0) continue;
        const int before = counts_[0][j], after = before + step;
        const double h = hazard_[j] + step * shared_rate;
        // A case without infectives has no log term. One that gains its first infective therefore
        // adds a whole term, and one that loses its last drops the term it had.
        if (before > 0 && after > 0) {
            log_ratio += std::log(h / hazard_[j]);
        } else if (after > 0) {
            log_ratio += std::log(h);
        } else {
            log_ratio -= std::log(hazard_[j]);
        }
        zero_change += (after == 0) - (before == 0);
        // Only noted here; the counts must stay untouched until the move is accepted.
        changed_.push_back(j);
        change_.push_back(step);
    }
    // The never-infected are exposed to c until its removal, so each gains exactly the shift of
    // the onset. With population 100, 20 cases and an onset moved from 6 to 5, this adds 80.
    pressure_change_[0] += (population_ - n) * (onset - m);
    for (int l = 1; l < L; l++) {
        const GroupLayer &layer = layers_[l - 1];
        pressure_change_[l] +=
            layer.never_infected[layer.group_of_case[c]] * (onset - m);
    }
    double own_hazard = 0;
    for (int l = 0; l < L; l++) own_hazard += beta_[l] * own_counts_[l];
    zero_change += (own_counts_[0] == 0) - (counts_[0][c] == 0);
    // The index case may change hands: c can lose its last infective if the former index case
    // gains one in the same move, as the two changes cancel.
    if (zero_counts_ + zero_change != 1) return;
    if (own_counts_[0] > 0) log_ratio += std::log(own_hazard);
    if (counts_[0][c] > 0) log_ratio -= std::log(hazard_[c]);
    // Period densities do not appear, because the periods are proposed from their own current
    // distributions and the two cancel.
    for (int l = 0; l < L; l++) log_ratio -= beta_[l] * pressure_change_[l];
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) return;

    times_.set(c, t, m);
    for (std::size_t i = 0; i < changed_.size(); i++) {
        const int j = changed_[i];
        counts_[0][j] += change_[i];
        for (int l = 1; l < L; l++) {
            const std::vector<int> &g = layers_[l - 1].group_of_case;
            if (g[j] == g[c]) counts_[l][j] += change_[i];
        }
        // Rebuilt from the integer counts instead of adding the change, so rounding does not build
        // up in the hazards.
        hazard_[j] = hazard_of(j);
    }
    for (int l = 0; l < L; l++) {
        counts_[l][c] = own_counts_[l];
        pressure_[l] += pressure_change_[l];
    }
    hazard_[c] = own_hazard;
    zero_counts_ += zero_change;
    accepted_++;
}

void GroupedSeirSampler::iterate(RandomSource &random, ShapeStep &shape_step)
{
    scale_move(random);
    update_latent(random, shape_step);
    update_period(random, shape_step);
    // With a fixed latent period and the onset held, the second proposal could only repeat the
    // current infection time.
    const bool latent_moves = latent_.family != LatentFamily::fixed;
    for (int c = 0; c < times_.cases(); c++) {
        /* Both periods afresh; then the latent period alone. */
        const double m = times_.removal_time(c) - period_.draw(random);
        propose(c, m - latent_.draw(random), m, random);
        if (latent_moves) {
            // Read after the first proposal, which may just have moved the onset.
            const double onset = times_.onset_time(c);
            propose(c, onset - latent_.draw(random), onset, random);
        }
    }
    // Refreshing before the rates are drawn gives that draw the rebuilt pressures. The counter
    // continues from the value given to resume_after(), so a chain resumed after 250 iterations
    // next refreshes at 300.
    if (++iterations_ % REFRESH_EVERY == 0) refresh();
    update_rates(random);
}

}  // namespace labelled
}  // namespace contagium
