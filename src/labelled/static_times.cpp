/*
 * Answers counts and integrals over a fixed set of times from three tables built once in the
 * constructor: the sorted times, their prefix sums and the bucket bounds. A count asks bracket for
 * a range of positions and runs its binary search only there. An integral needs two counts and two
 * prefix sums, however many times the interval holds.
 */
#include "static_times.h"

#include <algorithm>
#include <cmath>

namespace contagium {
namespace labelled {

// sorted_ is declared before prefix_, so it is already filled when prefix_ takes its size.
StaticTimes::StaticTimes(std::vector<double> times)
    : sorted_(std::move(times)), prefix_(sorted_.size() + 1, 0.0)
{
    std::sort(sorted_.begin(), sorted_.end());
    for (std::size_t m = 0; m < sorted_.size(); m++) {
        prefix_[m + 1] = prefix_[m] + sorted_[m];
    }
    const int n = size();
    first_.assign(n + 2, n);
    if (n == 0) return;
    low_ = sorted_.front();
    const double span = sorted_.back() - low_;
    // Equal times leave no width to divide, and a tiny span can overflow the quotient; 0 makes
    // bracket return the whole range.
    per_width_ = span > 0 ? n / span : 0;
    if (!std::isfinite(per_width_)) per_width_ = 0;
    /* first_[b]: times before bucket b, [low + b / per_width, ...). */
    int m = 0;
    for (int b = 0; b <= n; b++) {
        const double edge = low_ + b / (per_width_ > 0 ? per_width_ : 1);
        while (m < n && sorted_[m] < edge) m++;
        first_[b] = m;
    }
    first_[n + 1] = n;
}

std::pair<int, int> StaticTimes::bracket(double t) const
{
    const int n = size();
    if (n == 0 || t < low_) return {0, 0};
    if (!(t > low_)) return {0, n};  /* at the first time, or NaN */
    if (per_width_ == 0 || t > sorted_.back()) return {0, n};
    // For times 0, 1, 4, 8, per_width_ is 0.5 and t = 5 gives x = 2.5, bucket 2 and the range {2,
    // 3}.
    const double x = (t - low_) * per_width_;
    const int b = x < n ? static_cast<int>(x) : n;
    /* Rounding in the bucket number is covered by one bucket either
     * side. */
    return {first_[b > 0 ? b - 1 : 0], first_[b + 1 < n + 1 ? b + 2 : n + 1]};
}

int StaticTimes::count_before(double t) const
{
    const std::pair<int, int> range = bracket(t);
    return static_cast<int>(
        std::lower_bound(sorted_.begin() + range.first,
                         sorted_.begin() + range.second, t) -
        sorted_.begin());
}

int StaticTimes::count_at_or_before(double t) const
{
    const int n = size();
    if (n > 0 && t >= sorted_.back()) return n;
    const std::pair<int, int> range = bracket(t);
    return static_cast<int>(
        std::upper_bound(sorted_.begin() + range.first,
                         sorted_.begin() + range.second, t) -
        sorted_.begin());
}

double StaticTimes::integral_of_count(double lo, double hi) const
{
    return integral_of_count(lo, hi, count_at_or_before(lo),
                             count_at_or_before(hi));
}

// Over [0, 3] with times 1 and 2: 0 + 2 * 3 - (1 + 2) = 3.
double StaticTimes::integral_of_count(double lo, double hi, int first,
                                      int last) const
{
    /* Each time s in (lo, hi] counts from s to hi. */
    return first * (hi - lo) + (last - first) * hi -
           (prefix_[last] - prefix_[first]);
}

}  // namespace labelled
}  // namespace contagium
