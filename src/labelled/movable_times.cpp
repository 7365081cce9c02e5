/*
 * Keeps the times in order by editing three parallel arrays, times_, label_ and value_, at the
 * same position, with time_of_case_ as the way back from a case to its time. A case is found by
 * bisection on its time, so a changed time has to be written on both sides. Positions go stale
 * after a move, insertion or removal, while case labels change only in erase().
 */
#include "movable_times.h"

#include <algorithm>
#include <numeric>

namespace contagium {
namespace labelled {

MovableTimes::MovableTimes(const std::vector<double> &times)
    : times_(times.size()), label_(times.size()), value_(times.size(), 0),
      time_of_case_(times)
{
    std::iota(label_.begin(), label_.end(), 0);
    std::stable_sort(label_.begin(), label_.end(),
                     [&times](int a, int b) { return times[a] < times[b]; });
    for (std::size_t p = 0; p < label_.size(); p++) {
        times_[p] = times[label_[p]];
    }
}

MovableTimes::MovableTimes(const std::vector<std::pair<double, int>> &sorted,
                           const std::vector<int> &values)
    : times_(sorted.size()), label_(sorted.size()), value_(values),
      time_of_case_(sorted.size())
{
    for (std::size_t p = 0; p < sorted.size(); p++) {
        times_[p] = sorted[p].first;
        label_[p] = sorted[p].second;
        time_of_case_[label_[p]] = times_[p];
    }
}

int MovableTimes::position_of(int c) const
{
    // Needs the case's stored time to equal its array entry exactly; otherwise the walk over the
    // ties would miss the case.
    int p = count_before(time_of_case_[c]);
    while (label_[p] != c) p++;  /* past other cases at the same time */
    return p;
}

int MovableTimes::count_before(double t) const
{
    return static_cast<int>(
        std::lower_bound(times_.begin(), times_.end(), t) - times_.begin());
}

int MovableTimes::count_at_or_before(double t) const
{
    return static_cast<int>(
        std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
}

int MovableTimes::others_before(int c, double t) const
{
    // Case c's own entry is not counted: with times 1, 3, 5, moving the 3 to 4 gives 2 - 1 = 1, so
    // it stays at position 1.
    return count_before(t) - (time_of(c) < t ? 1 : 0);
}

void MovableTimes::add_to_values(int first, int last, int skip, int step)
{
    for (int p = first; p < last; p++) value_[p] += step;
    // A skip outside the range, such as -1, leaves no position out.
    if (skip >= first && skip < last) value_[skip] -= step;
}

void MovableTimes::move(int c, int from, double t, int v)
{
    move_to(c, from, others_before(c, t), t, v);
}

void MovableTimes::move_to(int c, int from, int to, double t, int v)
{
    /* The entries between the two positions shift by one place towards
     * `from`, the three arrays in one pass. */
    for (int p = from; p < to; p++) {
        times_[p] = times_[p + 1];
        label_[p] = label_[p + 1];
        value_[p] = value_[p + 1];
    }
    for (int p = from; p > to; p--) {
        times_[p] = times_[p - 1];
        label_[p] = label_[p - 1];
        value_[p] = value_[p - 1];
    }
    label_[to] = c;
    times_[to] = t;
    value_[to] = v;
    time_of_case_[c] = t;
}

void MovableTimes::insert(double t, int v)
{
    const int p = count_before(t);
    times_.insert(times_.begin() + p, t);
    // The new label is the size before push_back() below, so that call must come after.
    label_.insert(label_.begin() + p, static_cast<int>(time_of_case_.size()));
    value_.insert(value_.begin() + p, v);
    time_of_case_.push_back(t);
}

void MovableTimes::erase(int c)
{
    const int p = position_of(c);
    times_.erase(times_.begin() + p);
    label_.erase(label_.begin() + p);
    value_.erase(value_.begin() + p);
    const int last = static_cast<int>(time_of_case_.size()) - 1;
    if (c != last) {
        // The last case is found through its old label and time, so this comes before that time is
        // popped.
        label_[position_of(last)] = c;
        time_of_case_[c] = time_of_case_[last];
    }
    time_of_case_.pop_back();
}

}  // namespace labelled
}  // namespace contagium
