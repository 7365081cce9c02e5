/*
 * A fixed set of event times (the removals), sorted once, with prefix sums
 * so that counts and integrals of counts over any interval cost O(log n),
 * and a table of equal-width buckets that narrows each search to one
 * bucket's times (O(1) expected for times spread without huge ties).
 */
#ifndef CONTAGIUM_LABELLED_STATIC_TIMES_H
#define CONTAGIUM_LABELLED_STATIC_TIMES_H

#include <utility>
#include <vector>

namespace contagium {
namespace labelled {

class StaticTimes {
public:
    explicit StaticTimes(std::vector<double> times);

    int size() const { return static_cast<int>(sorted_.size()); }
    double at(int m) const { return sorted_[m]; }
    /* Number of times strictly before t, and at or before t. */
    int count_before(double t) const;
    int count_at_or_before(double t) const;
    /* From m = count_before(t), count_at_or_before(t): m moved past the
     * times equal to t. */
    int end_of_ties(int m, double t) const {
        while (m < size() && sorted_[m] == t) m++;
        return m;
    }
    /* The integral over [lo, hi] of the number of times at or before s;
     * first and last are count_at_or_before(lo) and (hi) when known
     * (count_before gives the same integral: a time at lo or hi adds
     * hi - lo or 0 either way). */
    double integral_of_count(double lo, double hi) const;
    double integral_of_count(double lo, double hi, int first, int last) const;

private:
    /* The range of positions where t's count lies: buckets of equal width
     * over the times, first_[b] the number of times before bucket b. */
    std::pair<int, int> bracket(double t) const;

    std::vector<double> sorted_;
    std::vector<double> prefix_;  /* prefix_[m] = sum of the first m times */
    std::vector<int> first_;
    double low_ = 0;
    double per_width_ = 0;  /* buckets per unit of time */
};

}  // namespace labelled
}  // namespace contagium

#endif
