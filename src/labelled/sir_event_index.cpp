#include "sir_event_index.h"

#include <algorithm>
#include <cmath>

namespace contagium {
namespace labelled {

SirEventIndex::SirEventIndex(const std::vector<double> &infections,
                             const std::vector<double> &removals,
                             double population)
    : infections_(infections), removals_(removals),
      removal_by_case_(removals), population_(population),
      count_(infections.size(), 0), log_table_(infections.size() + 2, 0.0),
      pressure_(0), sum_log_counts_(0), zero_counts_(0)
{
    for (std::size_t c = 1; c < log_table_.size(); c++) {
        log_table_[c] = std::log(static_cast<double>(c));
    }
    refresh();
}

void SirEventIndex::refresh()
{
    const int n = cases();
    sum_log_counts_ = 0;
    zero_counts_ = 0;
    for (int c = 0; c < n; c++) {
        double t = infections_.time_of(c);
        count_[c] = infections_.others_before(c, t) -
                    removals_.count_before(t);
        if (count_[c] > 0) sum_log_counts_ += log_count(count_[c]);
        else zero_counts_++;
    }
    std::vector<double> times = infections_.by_case();
    pressure_ = sir_terms_from_scratch(times, removal_by_case_,
                                       population_).pressure;
}

SirMoveEffect SirEventIndex::evaluate(int c, double t) const
{
    const double a = infections_.time_of(c);
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    const int step = earlier ? 1 : -1;

    /* Other infections in (lo, hi]: positions first..last-1, skipping c. */
    const int first = infections_.count_at_or_before(lo);
    const int last = infections_.count_at_or_before(hi);
    const int others_at_or_before_lo = first - (earlier ? 0 : 1);

    double log_change = 0, later_sum = 0;
    int zero_change = 0;
    for (int p = first; p < last; p++) {
        int j = infections_.case_at(p);
        if (j == c) continue;
        later_sum += hi - infections_.time_at(p);
        int before = count_[j], after = before + step;
        log_change += log_count(after) - log_count(before);
        zero_change += (after == 0) - (before == 0);
    }

    /* integral over [lo, hi] of (N - 1 - 2 A(t) + B(t)) dt */
    const double width = hi - lo;
    double infection_integral = others_at_or_before_lo * width + later_sum;
    double integral = (population_ - 1) * width - 2 * infection_integral +
                      removals_.integral_of_count(lo, hi);

    int old_count = count_[c];
    int new_count = infections_.others_before(c, t) -
                    removals_.count_before(t);
    log_change += log_count(new_count) - log_count(old_count);
    zero_change += (new_count == 0) - (old_count == 0);

    return SirMoveEffect{c, t, earlier ? integral : -integral, log_change,
                         zero_change, new_count};
}

void SirEventIndex::apply(const SirMoveEffect &effect)
{
    const int c = effect.moved_case;
    const double a = infections_.time_of(c), t = effect.time;
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    const int step = earlier ? 1 : -1;
    const int first = infections_.count_at_or_before(lo);
    const int last = infections_.count_at_or_before(hi);
    for (int p = first; p < last; p++) {
        int j = infections_.case_at(p);
        if (j != c) count_[j] += step;
    }
    count_[c] = effect.new_count;
    infections_.move(c, t);
    pressure_ += effect.pressure_change;
    sum_log_counts_ += effect.log_count_change;
    zero_counts_ += effect.zero_count_change;
}

}  // namespace labelled
}  // namespace contagium
