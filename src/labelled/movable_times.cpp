#include "movable_times.h"

#include <algorithm>
#include <numeric>

namespace contagium {
namespace labelled {

MovableTimes::MovableTimes(const std::vector<double> &times)
    : times_(times.size()), label_(times.size()), value_(times.size(), 0),
      position_(times.size())
{
    std::iota(label_.begin(), label_.end(), 0);
    std::stable_sort(label_.begin(), label_.end(),
                     [&times](int a, int b) { return times[a] < times[b]; });
    for (std::size_t p = 0; p < label_.size(); p++) {
        times_[p] = times[label_[p]];
        position_[label_[p]] = static_cast<int>(p);
    }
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
    return count_before(t) - (time_of(c) < t ? 1 : 0);
}

void MovableTimes::move(int c, double t)
{
    int from = position_[c];
    int to = others_before(c, t);
    if (to > from) {
        std::rotate(times_.begin() + from, times_.begin() + from + 1,
                    times_.begin() + to + 1);
        std::rotate(label_.begin() + from, label_.begin() + from + 1,
                    label_.begin() + to + 1);
        std::rotate(value_.begin() + from, value_.begin() + from + 1,
                    value_.begin() + to + 1);
    } else if (to < from) {
        std::rotate(times_.begin() + to, times_.begin() + from,
                    times_.begin() + from + 1);
        std::rotate(label_.begin() + to, label_.begin() + from,
                    label_.begin() + from + 1);
        std::rotate(value_.begin() + to, value_.begin() + from,
                    value_.begin() + from + 1);
    }
    times_[to] = t;
    int lo = std::min(from, to), hi = std::max(from, to);
    for (int p = lo; p <= hi; p++) position_[label_[p]] = p;
}

void MovableTimes::add_to_values(int first, int last, int skip, int step)
{
    for (int p = first; p < last; p++) value_[p] += step;
    if (skip >= first && skip < last) value_[skip] -= step;
}

std::vector<double> MovableTimes::by_case() const
{
    std::vector<double> out(times_.size());
    for (std::size_t p = 0; p < times_.size(); p++) out[label_[p]] = times_[p];
    return out;
}

}  // namespace labelled
}  // namespace contagium
