/*
 * Proposes a new shape, a matching rate and shifted infection times, and accepts or rejects them
 * together in one Metropolis-Hastings test. The shape comes from a random walk, rate_keeping_mean
 * derives the rate from it, and periods_at_same_quantiles carries the periods over. The index and
 * the period are written only after the test succeeds, so each early return leaves both as they
 * were.
 */
#include "shape_move.h"

#include <cmath>

#include "gamma_tails.h"

namespace contagium {
namespace labelled {

double rate_keeping_mean(const PeriodDistribution &period, double shape)
{
    if (period.family == PeriodFamily::gamma) {
        // The gamma mean is shape / rate: shape 4 at rate 2 has mean 2, so shape 6 gets rate 2 * 6
        // / 4 = 3.
        return period.rate * shape / period.shape;
    }
    /* mean = Gamma(1 + 1/a) theta^(-1/a) */
    double log_mean = std::lgamma(1 + 1 / period.shape) -
                      std::log(period.rate) / period.shape;
    return std::exp(shape * (std::lgamma(1 + 1 / shape) - log_mean));
}

std::vector<double> periods_at_same_quantiles(
    const std::vector<double> &periods, const PeriodDistribution &from,
    const PeriodDistribution &to)
{
    std::vector<double> out(periods.size());
    for (std::size_t j = 0; j < periods.size(); j++) {
        double d = periods[j];
        if (from.family == PeriodFamily::gamma) {
            // The quantile is found at unit rate, hence the product with the old rate going in and
            // the division by the new one coming out.
            TailPosition at = gamma_tail_position(from.shape, from.rate * d);
            out[j] = gamma_tail_quantile(to.shape, at.log_p, at.lower) /
                     to.rate;
        } else {
            /* theta d^a is a standard exponential (exponential: a = 1). */
            double e = from.rate * std::pow(d, from.shape);
            // From rate 2 and shape 1, a period of 3 gives e = 6; at rate 1.5 and shape 2 it
            // becomes (6 / 1.5)^(1/2) = 2.
            out[j] = std::pow(e / to.rate, 1 / to.shape);
        }
    }
    return out;
}

bool ShapeMove::operator()(SirEventIndex &index, double beta,
                           PeriodDistribution &period,
                           RandomSource &random,
                           const CaseWindows &windows) const
{
    const int n = index.cases();
    /* Half the tries take steps four times longer, to cross wide shape
     * posteriors (a mixture of two random walks: still symmetric). */
    double step = random.uniform() < 0.5 ? step_ : 4 * step_;
    double shape = period.shape * std::exp(step * random.normal());
    if (!(shape >= domain_.low && shape <= domain_.high)) return false;
    PeriodDistribution proposal{period.family,
                                rate_keeping_mean(period, shape), shape};
    if (!(proposal.rate > 0) || !std::isfinite(proposal.rate)) return false;

    const std::vector<double> &removals = index.removal_times();
    std::vector<double> infections = index.infection_times();
    std::vector<double> periods(n);
    for (int c = 0; c < n; c++) periods[c] = removals[c] - infections[c];
    std::vector<double> moved = periods_at_same_quantiles(periods, period,
                                                          proposal);
    double held = 0;
    for (int c = 0; c < n; c++) {
        if (windows.known(c)) {
            held += proposal.log_density(periods[c]) -
                    period.log_density(periods[c]);
            continue;
        }
        if (!(moved[c] > 0) || !std::isfinite(moved[c])) return false;
        infections[c] = removals[c] - moved[c];
        // A positive but tiny period can vanish in the subtraction, leaving the infection at the
        // removal time.
        if (!(infections[c] < removals[c])) return false;
    }
    if (!windows.hold(infections)) return false;
    SirEventIndex::Candidate moved_history = index.candidate(infections);
    const SirTerms &terms = moved_history.terms;
    if (!terms.feasible()) return false;
    SirTerms now = index.terms();

    double log_ratio =
        held + (terms.sum_log_counts - now.sum_log_counts) -
        beta * (terms.pressure - now.pressure) +
        shape_prior_.log_density(period.family, shape) -
        shape_prior_.log_density(period.family, period.shape) +
        rate_prior_.log_density(period.family, shape, proposal.rate) -
        rate_prior_.log_density(period.family, period.shape, period.rate) +
        beta_prior_.log_density(beta, mean_period(proposal)) -
        beta_prior_.log_density(beta, mean_period(period)) +
        2 * (std::log(shape) - std::log(period.shape));
    if (period.family == PeriodFamily::weibull) {
        log_ratio += std::log(proposal.rate) - std::log(period.rate);
    }
    // A NaN ratio fails both comparisons and is rejected.
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
        return false;
    }
    // The new times were derived from the proposal, so the index and the period must change
    // together.
    index.adopt(moved_history);
    period = proposal;
    return true;
}

}  // namespace labelled
}  // namespace contagium
