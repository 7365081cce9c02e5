#include "seir_sampler.h"

#include <cmath>
#include <stdexcept>

namespace contagium {
namespace labelled {

namespace {
/* Iterations between two refreshes of the running likelihood terms. */
const std::int64_t REFRESH_EVERY = 100;
}

SeirSampler::SeirSampler(const std::vector<double> &infections,
                         const std::vector<double> &onsets,
                         const std::vector<double> &removals,
                         double population, double beta,
                         LatentDistribution latent, PeriodDistribution period,
                         SeirPriors priors, SeirMoveOptions options)
    : index_(infections, onsets, removals, population), beta_(beta),
      latent_(latent), period_(period), priors_(priors), options_(options)
{
    for (std::size_t j = 0; j < infections.size(); j++) {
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
}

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
    const int n = index_.cases();
    beta_ = random.gamma(priors_.beta.shape + n - 1,
                         priors_.beta.rate + index_.terms().pressure);
}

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
    latent_.rate = random.gamma(
        priors_.latent_rate.shape + n * latent_.rate_shape_per_case(),
        priors_.latent_rate.rate + total);
}

void SeirSampler::update_period(RandomSource &random, ShapeStep &shape_step)
{
    const int n = index_.cases();
    std::vector<double> d(n);
    for (int c = 0; c < n; c++) {
        d[c] = index_.removal_time(c) - index_.onset_time(c);
    }
    if (period_.family != PeriodFamily::exponential) {
        ShapeDensity density(period_.family, d, priors_.shape, priors_.rate);
        period_.shape = shape_step(period_.shape, density, random);
    }
    double statistic = 0;
    for (double dj : d) statistic += period_.rate_statistic(dj);
    period_.rate = random.gamma(
        priors_.rate.shape + n * period_.rate_shape_per_case(),
        priors_.rate.rate + statistic);
}

bool SeirSampler::accept(double log_ratio, RandomSource &random) const
{
    return log_ratio >= 0 || std::log(random.uniform()) < log_ratio;
}

/* Both periods afresh. The onset and the infection move one after the
 * other, in the order that keeps I < M at every step: the onset first
 * when it stays after the current infection, else the infection first. */
void SeirSampler::move_case(int c, RandomSource &random)
{
    proposals_[0]++;
    const double l = latent_.draw(random);
    const double d = period_.draw(random);
    const double removal = index_.removal_time(c);
    const double onset = removal - d;
    const double infection = onset - l;
    if (!(onset < removal && infection < onset)) return;  /* rounded to 0 */
    const double old_infection = index_.infection_time(c);
    const double old_onset = index_.onset_time(c);
    const bool onset_first = onset > old_infection;
    SeirMoveEffect first = onset_first ? index_.evaluate_onset(c, onset)
                                       : index_.evaluate_infection(c, infection);
    index_.apply(first);
    SeirMoveEffect second = onset_first
                                ? index_.evaluate_infection(c, infection)
                                : index_.evaluate_onset(c, onset);
    const double log_ratio =
        first.log_count_change + second.log_count_change -
        beta_ * (first.pressure_change + second.pressure_change);
    if (index_.feasible_after(second) && accept(log_ratio, random)) {
        index_.apply(second);
        accepted_[0]++;
        return;
    }
    index_.apply(onset_first ? index_.evaluate_onset(c, old_onset)
                             : index_.evaluate_infection(c, old_infection));
}

void SeirSampler::move_latent(int c, RandomSource &random)
{
    proposals_[1]++;
    const double onset = index_.onset_time(c);
    const double infection = onset - latent_.draw(random);
    if (!(infection < onset)) return;
    SeirMoveEffect effect = index_.evaluate_infection(c, infection);
    if (!index_.feasible_after(effect)) return;
    if (accept(effect.log_count_change - beta_ * effect.pressure_change,
               random)) {
        index_.apply(effect);
        accepted_[1]++;
    }
}

void SeirSampler::iterate(RandomSource &random, ShapeStep &shape_step)
{
    update_beta(random);
    update_latent(random, shape_step);
    update_period(random, shape_step);
    const int n = index_.cases();
    const bool latent_moves = latent_.family != LatentFamily::fixed;
    auto move = [&](int c) {
        move_case(c, random);
        if (latent_moves) move_latent(c, random);
    };
    if (options_.move_fraction >= 1) {
        for (int c = 0; c < n; c++) move(c);
    } else {
        const int moves = static_cast<int>(std::ceil(options_.move_fraction * n));
        for (int m = 0; m < moves; m++) move(random.index(n));
    }
    if (++iterations_ % REFRESH_EVERY == 0) index_.refresh();
}

}  // namespace labelled
}  // namespace contagium
