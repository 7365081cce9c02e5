/*
 * Scores a labelled SEIR history by walking its events in time order, building up the pressure
 * between events and the log of the number infectious at the infections. One route sorts the
 * events itself; the other merges lists already in order and also records each infection's count.
 * Both treat events at one time as a group that sees the counts before it, so they agree on ties.
 * The period densities are summed separately, by case instead of by time.
 */
#include "seir_terms.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace contagium {
namespace labelled {

namespace {
enum EventKind { INFECTION = 0, ONSET = 1, REMOVAL = 2 };
}

SeirTerms seir_terms_from_scratch(const std::vector<double> &infections,
                                  const std::vector<double> &onsets,
                                  const std::vector<double> &removals,
                                  double population)
{
    const std::size_t n = infections.size();
    SeirTerms terms{0.0, 0.0, 0, true};
    std::vector<std::pair<double, int>> events;
    events.reserve(3 * n);
    for (std::size_t j = 0; j < n; j++) {
        // An unordered case only clears the flag; its events are still scored. Equal times pass.
        if (!(infections[j] <= onsets[j] && onsets[j] <= removals[j])) {
            terms.ordered = false;
        }
        events.emplace_back(infections[j], INFECTION);
        events.emplace_back(onsets[j], ONSET);
        events.emplace_back(removals[j], REMOVAL);
    }
    std::sort(events.begin(), events.end());

    double susceptible = population, infectious = 0;
    double onsets_before = 0, removals_before = 0;  /* strictly before */
    double last = events.empty() ? 0 : events[0].first;
    std::size_t e = 0;
    while (e < events.size()) {
        const double t = events[e].first;
        // Neither count changes between events, so the integral is a sum of rectangles. With a
        // population of 100, an infection at 0, its onset at 2 and a second infection at 5,
        // nothing accrues until 2, then 99 * 1 * 3 = 297.
        terms.pressure += susceptible * infectious * (t - last);
        last = t;
        /* All events at t see the counts strictly before t. */
        int infected = 0, started = 0, removed = 0;
        for (; e < events.size() && events[e].first == t; e++) {
            switch (events[e].second) {
            case INFECTION: {
                const double c = onsets_before - removals_before;
                // An infection with nobody infectious is tallied instead of adding log 0; in an
                // ordered history the earliest infection lands here.
                if (c > 0) terms.sum_log_counts += std::log(c);
                else terms.zero_counts++;
                infected++;
                break;
            }
            case ONSET: started++; break;
            default: removed++; break;
            }
        }
        onsets_before += started;
        removals_before += removed;
        susceptible -= infected;
        infectious += started - removed;
    }
    return terms;
}

// Expects both lists in time order and of equal length. The order of times within a case is not
// checked here, so `ordered` comes back true.
SeirTerms seir_terms_in_order(
    const std::vector<std::pair<double, int>> &infections,
    const std::vector<std::pair<double, int>> &onsets,
    const StaticTimes &removals, double population, std::vector<int> &counts)
{
    const int n = static_cast<int>(infections.size());
    SeirTerms terms{0.0, 0.0, 0, true};
    double susceptible = population, infectious = 0;
    int p = 0, o = 0, m = 0;  /* events taken from each list */
    double last = 0;
    if (n > 0) {
        last = std::min(infections[0].first,
                        std::min(onsets[0].first, removals.at(0)));
    }
    while (p < n || o < n || m < n) {
        double t = p < n ? infections[p].first : HUGE_VAL;
        if (o < n && onsets[o].first < t) t = onsets[o].first;
        if (m < n && removals.at(m) < t) t = removals.at(m);
        terms.pressure += susceptible * infectious * (t - last);
        last = t;
        /* All events at t see the counts strictly before t. */
        const int count = o - m;
        // The positions o and m double as the numbers of onsets and removals before t: with 5 and
        // 2 taken, the count is 3. The counts are stored by place in time order, not by case.
        for (; p < n && infections[p].first == t; p++) {
            counts[p] = count;
            if (count > 0) terms.sum_log_counts += std::log(static_cast<double>(count));
            else terms.zero_counts++;
            susceptible--;
        }
        for (; o < n && onsets[o].first == t; o++) infectious++;
        for (; m < n && removals.at(m) == t; m++) infectious--;
    }
    return terms;
}

// Element j of both vectors must be the same case; lists sorted by time would pair one case's
// onset with another's infection.
double seir_latent_loglik(const std::vector<double> &infections,
                          const std::vector<double> &onsets,
                          const LatentDistribution &latent)
{
    double value = 0;
    for (std::size_t j = 0; j < infections.size(); j++) {
        value += latent.log_density(onsets[j] - infections[j]);
    }
    return value;
}

double seir_period_loglik(const std::vector<double> &onsets,
                          const std::vector<double> &removals,
                          const PeriodDistribution &period)
{
    double value = 0;
    for (std::size_t j = 0; j < onsets.size(); j++) {
        value += period.log_density(removals[j] - onsets[j]);
    }
    return value;
}

}  // namespace labelled
}  // namespace contagium
