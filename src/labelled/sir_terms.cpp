/*
 * Scores a history in two parts: one sweep over the time-sorted events gives the infection terms,
 * and a sum over the cases gives the period densities. The sweep takes all events sharing a time
 * as one block: it first closes the pressure interval behind the block, then reads the counts, and
 * only then changes them. Beta enters after the sweep, so the same terms can be scored at another
 * beta without sorting again.
 */
#include "sir_terms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace contagium {
namespace labelled {

SirTerms sir_terms_from_scratch(const std::vector<double> &infections,
                                const std::vector<double> &removals,
                                double population)
{
    const std::size_t n = infections.size();
    SirTerms terms{0.0, 0.0, 0, true};
    /* Events as (time, kind): at equal times infections (0) come before
     * removals (1), so that a removal at I_j still counts as infective. */
    std::vector<std::pair<double, int>> events;
    events.reserve(2 * n);
    for (std::size_t j = 0; j < n; j++) {
        if (!(infections[j] < removals[j])) terms.ordered = false;
        events.emplace_back(infections[j], 0);
        events.emplace_back(removals[j], 1);
    }
    std::sort(events.begin(), events.end());

    double susceptible = population, infective = 0;
    double infected_before = 0, removed_before = 0;  /* strictly before */
    double last = events.empty() ? 0 : events[0].first;
    std::size_t e = 0;
    while (e < events.size()) {
        double t = events[e].first;
        // The counts are constant between event times, so the integral is a sum of rectangles.
        // With population 3, infections at 0 and 1 and removals at 2 and 3, it is 2 + 2 + 1 = 5.
        terms.pressure += susceptible * infective * (t - last);
        last = t;
        /* All events at t see the counts strictly before t. */
        std::size_t end = e;
        int new_infections = 0, new_removals = 0;
        while (end < events.size() && events[end].first == t) {
            if (events[end].second == 0) {
                // Infections at the same time do not count each other: two tied earliest cases
                // both get c = 0, zero_counts becomes 2 and the history is not feasible.
                double c = infected_before - removed_before;
                if (c > 0) terms.sum_log_counts += std::log(c);
                else terms.zero_counts++;
                new_infections++;
            } else {
                new_removals++;
            }
            end++;
        }
        infected_before += new_infections;
        removed_before += new_removals;
        susceptible -= new_infections;
        infective += new_infections - new_removals;
        e = end;
    }
    return terms;
}

double sir_infection_loglik(const SirTerms &terms, int cases, double beta)
{
    if (!terms.feasible()) return -std::numeric_limits<double>::infinity();
    return (cases - 1) * std::log(beta) + terms.sum_log_counts -
           beta * terms.pressure;
}

double sir_period_loglik(const std::vector<double> &infections,
                         const std::vector<double> &removals,
                         const PeriodDistribution &period)
{
    double value = 0;
    for (std::size_t j = 0; j < infections.size(); j++) {
        value += period.log_density(removals[j] - infections[j]);
    }
    return value;
}

}  // namespace labelled
}  // namespace contagium
