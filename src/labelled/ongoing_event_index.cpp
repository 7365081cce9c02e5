/*
 * Works out what adding or deleting an unremoved case does to the pressure, the sum of log counts
 * and the number of zero counts, then carries it out on the arrays of the base index. The evaluate
 * functions only fill a JumpEffect; apply() changes the state. An effect rests on the state it was
 * computed from, so it must be applied before any other change.
 */
#include "ongoing_event_index.h"

namespace contagium {
namespace labelled {

namespace {
std::vector<double> with_until(const std::vector<double> &removed,
                               std::size_t cases, double until)
{
    std::vector<double> out = removed;
    out.resize(cases, until);
    return out;
}
}  // namespace

OngoingEventIndex::OngoingEventIndex(const std::vector<double> &infections,
                                     const std::vector<double> &removed,
                                     double until, double population)
    : SirEventIndex(infections, with_until(removed, infections.size(), until),
                    population),
      until_(until)
{
    // The base is built with a removal for each case; the searched removals are then cut to the
    // removed cases' and the running terms refreshed.
    removals_ = StaticTimes(removed);
    refresh();
}

JumpEffect OngoingEventIndex::evaluate_addition(double t) const
{
    const int k = cases();
    const int before = infections_.count_before(t);
    const int at_or_before = infections_.end_of_ties(before, t);
    const int count = before - removals_.count_before(t);
    const double *times = infections_.times_data();
    const int *counts = infections_.values_data();
    double log_change = log_count(count), time_sum = 0;
    int zero_change = count == 0;
    for (int p = at_or_before; p < k; p++) {
        time_sum += times[p];
        log_change += log_count(counts[p] + 1) - log_count(counts[p]);
        // A new earliest infection has count 0 and lifts the old earliest from 0 to 1, so the
        // zeros change by 1 - 1 = 0.
        zero_change -= counts[p] == 0;
    }
    const double width = until_ - t;
    // Integral of the infection count from t to until_: with until_ 10, t 4 and infections at 2
    // and 7, 1 * 6 + 1 * 10 - 7 = 9.
    const double infections_integral =
        at_or_before * width + (k - at_or_before) * until_ - time_sum;
    const double pressure_change =
        (population_ - 1) * width - 2 * infections_integral +
        removals_.integral_of_count(t, until_);
    return JumpEffect{t, -1, pressure_change, log_change, zero_change, count,
                      SirMoveEffect{}};
}

/* A deletion is the move of the case's infection to T, where it counts
 * for nothing but its own count, which goes with it. */
JumpEffect OngoingEventIndex::evaluate_deletion(int c) const
{
    const SirMoveEffect move = evaluate(c, until_);
    return JumpEffect{infection_time(c), c, move.pressure_change,
                      move.log_count_change - log_count(move.new_count),
                      move.zero_count_change - (move.new_count == 0),
                      0, move};
}

void OngoingEventIndex::apply(const JumpEffect &effect)
{
    if (effect.deleted_case < 0) {
        const int k = cases();
        const int at_or_before = infections_.count_at_or_before(effect.time);
        // The range is in positions before the insertion, so the counts are raised first.
        infections_.add_to_values(at_or_before, k, -1, 1);
        infections_.insert(effect.time, effect.count);
        removal_by_case_.push_back(until_);
        reserve_counts(k + 1);
    } else {
        const SirMoveEffect &move = effect.move;
        infections_.add_to_values(move.first, move.last, move.position, -1);
        infections_.erase(effect.deleted_case);
        // erase() gives the last case the freed label; the removals by case follow it.
        removal_by_case_[effect.deleted_case] = removal_by_case_.back();
        removal_by_case_.pop_back();
    }
    pressure_ += effect.pressure_change;
    sum_log_counts_ += effect.log_count_change;
    zero_counts_ += effect.zero_count_change;
}

}  // namespace labelled
}  // namespace contagium
