/*
 * Scores an epidemic observed up to a time `until`, when some cases are not yet removed. Those
 * cases enter the infection terms as if removed at `until`, and give the probability that a period
 * outlasts their elapsed time instead of a period density. draw_elapsed and log_elapsed_density
 * belong together: one draws an elapsed time, the other gives the log density of that same
 * distribution, so a change to one must be matched in the other.
 */
#include "unremoved_periods.h"

#include <cmath>
#include <limits>

#include "gamma_tails.h"
#include "model_priors.h"

namespace contagium {
namespace labelled {

double period_log_survival(const PeriodDistribution &period, double e)
{
    if (!(e > 0)) return 0;
    switch (period.family) {
    case PeriodFamily::exponential:
        return -period.rate * e;
    case PeriodFamily::gamma:
        return log_gamma_upper(period.shape, period.rate * e);
    case PeriodFamily::weibull:
        return -period.rate * std::pow(e, period.shape);
    }
    return 0;
}

// A period drawn with weight proportional to its length, times a uniform, has density P(D > e) /
// mean. The weighting adds 1 to a gamma shape, so the exponential, a gamma of shape 1, is drawn
// with shape 2.
double draw_elapsed(const PeriodDistribution &period, RandomSource &random)
{
    double biased = 0;
    switch (period.family) {
    case PeriodFamily::exponential:
        biased = random.gamma(2, period.rate);
        break;
    case PeriodFamily::gamma:
        biased = random.gamma(period.shape + 1, period.rate);
        break;
    case PeriodFamily::weibull:
        /* theta D'^a is Gamma(1 + 1/a, 1). */
        biased = std::pow(random.standard_gamma(1 + 1 / period.shape) /
                              period.rate,
                          1 / period.shape);
        break;
    }
    return random.uniform() * biased;
}

double log_elapsed_density(const PeriodDistribution &period, double e)
{
    if (!(e > 0)) return -std::numeric_limits<double>::infinity();
    return period_log_survival(period, e) - std::log(mean_period(period));
}

double log_unremoved_choices(double population, int removed, int unremoved)
{
    const double free = population - removed;
    // Tested first because lgamma would not signal an impossible count by itself.
    if (unremoved < 0 || unremoved > free) {
        return -std::numeric_limits<double>::infinity();
    }
    // The log of the ways to choose the unremoved among those not removed: population 10, 6
    // removed and 2 unremoved give log(4! / (2! 2!)) = log 6.
    return std::lgamma(free + 1) - std::lgamma(unremoved + 1.0) -
           std::lgamma(free - unremoved + 1);
}

SirTerms ongoing_sir_terms(const OngoingHistory &history)
{
    std::vector<double> infections = history.infections;
    std::vector<double> removals = history.removals;
    infections.insert(infections.end(), history.unremoved.begin(),
                      history.unremoved.end());
    // The unremoved go last in both vectors, so element j is still one case.
    removals.insert(removals.end(), history.unremoved.size(), history.until);
    return sir_terms_from_scratch(infections, removals, history.population);
}

double ongoing_sir_loglik(const OngoingHistory &history,
                          const PeriodDistribution &period, double beta)
{
    const double impossible = -std::numeric_limits<double>::infinity();
    for (double r : history.removals) {
        if (r > history.until) return impossible;
    }
    for (double t : history.unremoved) {
        // An infection exactly at `until` is refused, while a removal at that time is allowed.
        if (!(t < history.until)) return impossible;
    }
    const int n = static_cast<int>(history.removals.size());
    const int m = static_cast<int>(history.unremoved.size());
    SirTerms terms = ongoing_sir_terms(history);
    double value = sir_infection_loglik(terms, n + m, beta);
    if (value == impossible) return impossible;
    value += log_unremoved_choices(history.population, n, m);
    value += sir_period_loglik(history.infections, history.removals, period);
    for (double t : history.unremoved) {
        value += period_log_survival(period, history.until - t);
    }
    return value;
}

}  // namespace labelled
}  // namespace contagium
