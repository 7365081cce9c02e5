#include "seir_event_index.h"

#include <cmath>

namespace contagium {
namespace labelled {

SeirEventIndex::SeirEventIndex(const std::vector<double> &infections,
                               const std::vector<double> &onsets,
                               const std::vector<double> &removals,
                               double population)
    : infections_(infections), onsets_(onsets), removals_(removals),
      removal_by_case_(removals), population_(population),
      count_(infections.size(), 0), log_table_(infections.size() + 2, 0.0),
      pressure_(0), sum_log_counts_(0), zero_counts_(0)
{
    for (std::size_t c = 1; c < log_table_.size(); c++) {
        log_table_[c] = std::log(static_cast<double>(c));
    }
    refresh();
}

void SeirEventIndex::refresh()
{
    const int n = cases();
    sum_log_counts_ = 0;
    zero_counts_ = 0;
    for (int c = 0; c < n; c++) {
        const double t = infections_.time_of(c);
        count_[c] = onsets_.count_before(t) - removals_.count_before(t);
        if (count_[c] > 0) sum_log_counts_ += log_count(count_[c]);
        else zero_counts_++;
    }
    pressure_ = seir_terms_from_scratch(infections_.by_case(),
                                        onsets_.by_case(), removal_by_case_,
                                        population_).pressure;
}

double SeirEventIndex::integral_of_count(const MovableTimes &times,
                                         double lo, double hi)
{
    const int first = times.count_at_or_before(lo);
    const int last = times.count_at_or_before(hi);
    double later = 0;
    for (int p = first; p < last; p++) later += hi - times.time_at(p);
    return first * (hi - lo) + later;
}

SeirMoveEffect SeirEventIndex::evaluate_infection(int c, double t) const
{
    const double a = infections_.time_of(c);
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    /* Case c's own onset lies beyond both times, so Inf(t) on [lo, hi]
     * is that of the others. */
    const double infectious = integral_of_count(onsets_, lo, hi) -
                              removals_.integral_of_count(lo, hi);
    const int old_count = count_[c];
    const int new_count = onsets_.count_before(t) - removals_.count_before(t);
    return SeirMoveEffect{c, false, t,
                          earlier ? -infectious : infectious,
                          log_count(new_count) - log_count(old_count),
                          (new_count == 0) - (old_count == 0), new_count};
}

SeirMoveEffect SeirEventIndex::evaluate_onset(int c, double t) const
{
    const double a = onsets_.time_of(c);
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    const int step = earlier ? 1 : -1;
    /* Infections in (lo, hi] see case c infectious before them after an
     * earlier onset, and no longer after a later one. */
    const int first = infections_.count_at_or_before(lo);
    const int last = infections_.count_at_or_before(hi);
    double log_change = 0, later = 0;
    int zero_change = 0;
    for (int p = first; p < last; p++) {
        later += hi - infections_.time_at(p);
        const int before = count_[infections_.case_at(p)];
        const int after = before + step;
        log_change += log_count(after) - log_count(before);
        zero_change += (after == 0) - (before == 0);
    }
    const double width = hi - lo;
    /* S(s) = N - infections at or before s; case c's own infection is
     * before lo and counted among them. */
    const double susceptible = population_ * width - (first * width + later);
    return SeirMoveEffect{c, true, t, earlier ? susceptible : -susceptible,
                          log_change, zero_change, count_[c]};
}

void SeirEventIndex::apply(const SeirMoveEffect &effect)
{
    const int c = effect.moved_case;
    if (effect.onset) {
        const double a = onsets_.time_of(c), t = effect.time;
        const bool earlier = t < a;
        const double lo = earlier ? t : a, hi = earlier ? a : t;
        const int step = earlier ? 1 : -1;
        const int first = infections_.count_at_or_before(lo);
        const int last = infections_.count_at_or_before(hi);
        for (int p = first; p < last; p++) {
            count_[infections_.case_at(p)] += step;
        }
        onsets_.move(c, t);
    } else {
        count_[c] = effect.new_count;
        infections_.move(c, effect.time);
    }
    pressure_ += effect.pressure_change;
    sum_log_counts_ += effect.log_count_change;
    zero_counts_ += effect.zero_count_change;
}

}  // namespace labelled
}  // namespace contagium
