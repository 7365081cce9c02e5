/*
 * Builds the scaled history as a candidate and scores it against the current one, touching index,
 * beta and the rate only after the accept test has passed. Each early return therefore leaves the
 * old state whole, with nothing to undo. The factor s is drawn first and fixes the new beta, the
 * new rate and the times of the cases not known.
 */
#include "scale_move.h"

#include <cmath>
#include <vector>

#include "model_priors.h"


namespace contagium {
namespace labelled {

bool ScaleMove::operator()(SirEventIndex &index, double &beta,
                           PeriodDistribution &period,
                           RandomSource &random,
                           const CaseWindows &windows) const
{
    const int n = index.cases();
    const double log_s = step_ * random.normal(), s = std::exp(log_s);
    const double new_beta = beta / s;
    const double kappa = period.family == PeriodFamily::weibull ?
                         period.shape : 1.0;
    // With s = 2 the rate is halved for exponential or gamma periods, and divided by 4 for Weibull
    // ones of shape 2.
    const double new_rate = period.rate * std::exp(-kappa * log_s);
    // The exponentials can underflow to zero or overflow; the negated test also turns away NaN.
    if (!(new_beta > 0 && new_rate > 0) || !std::isfinite(new_beta) ||
        !std::isfinite(new_rate)) {
        return false;
    }
    PeriodDistribution moved = period;
    moved.rate = new_rate;
    const std::vector<double> &removals = index.removal_times();
    std::vector<double> infections = index.infection_times();
    double held = 0;
    for (int c = 0; c < n; c++) {
        if (windows.known(c)) {
            // The infection stays put, so the period d is unchanged and only its density under the
            // new rate differs.
            const double d = removals[c] - infections[c];
            held += moved.log_density(d) - period.log_density(d);
            continue;
        }
        // The removal is observed and stays: with removal 10, infection 6 and s = 1.5, the
        // infection goes to 4.
        infections[c] = removals[c] - s * (removals[c] - infections[c]);
        // A period too short for the spacing of doubles near the removal time can round to zero.
        if (!(infections[c] < removals[c])) return false;
    }
    if (!windows.hold(infections)) return false;
    SirEventIndex::Candidate moved_history = index.candidate(infections);
    const SirTerms &terms = moved_history.terms;
    if (!terms.feasible()) return false;
    SirTerms now = index.terms();
    double log_ratio =
        held + sir_infection_loglik(terms, n, new_beta) -
        sir_infection_loglik(now, n, beta) +
        std::log(new_beta) - std::log(beta) +
        std::log(new_rate) - std::log(period.rate);
    /* The priors, apart from the Jacobian beta theta above. */
    log_ratio += beta_prior_.log_density(new_beta, mean_period(moved)) -
                 beta_prior_.log_density(beta, mean_period(period)) +
                 rate_prior_.log_density(period.family, period.shape,
                                         new_rate) -
                 rate_prior_.log_density(period.family, period.shape,
                                         period.rate);
    // A NaN ratio fails both comparisons and is rejected. The uniform is drawn only for a negative
    // ratio, so the random stream depends on the outcome.
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
        return false;
    }
    index.adopt(moved_history);
    beta = new_beta;
    period.rate = new_rate;
    return true;
}

}  // namespace labelled
}  // namespace contagium
