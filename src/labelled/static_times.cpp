#include "static_times.h"

#include <algorithm>

namespace contagium {
namespace labelled {

StaticTimes::StaticTimes(std::vector<double> times)
    : sorted_(std::move(times)), prefix_(sorted_.size() + 1, 0.0)
{
    std::sort(sorted_.begin(), sorted_.end());
    for (std::size_t m = 0; m < sorted_.size(); m++) {
        prefix_[m + 1] = prefix_[m] + sorted_[m];
    }
}

int StaticTimes::count_before(double t) const
{
    return static_cast<int>(
        std::lower_bound(sorted_.begin(), sorted_.end(), t) -
        sorted_.begin());
}

int StaticTimes::count_at_or_before(double t) const
{
    return static_cast<int>(
        std::upper_bound(sorted_.begin(), sorted_.end(), t) -
        sorted_.begin());
}

double StaticTimes::integral_of_count(double lo, double hi) const
{
    return integral_of_count(lo, hi, count_at_or_before(lo),
                             count_at_or_before(hi));
}

double StaticTimes::integral_of_count(double lo, double hi, int first,
                                      int last) const
{
    /* Each time s in (lo, hi] counts from s to hi. */
    return first * (hi - lo) + (last - first) * hi -
           (prefix_[last] - prefix_[first]);
}

}  // namespace labelled
}  // namespace contagium
