/*
 * One time per case, kept in buckets of about BUCKET_SIZE consecutive
 * times, with a Fenwick tree of the buckets' counts and sums of times, so
 * that counting and summing the times before t, picking the k-th and
 * moving one case's time cost O(log n) in a few small contiguous arrays,
 * however far the time moves. It serves the moves of one sweep: built
 * from the sorted times at the start, its bucket bounds fixed; a bucket
 * that moves fill past a limit makes it rebuild its buckets from the
 * current times (O(n), rare).
 *
 * Invariants: bucket b holds, sorted by (time, case), the cases whose
 * times lie in [lower_[b], lower_[b + 1]) (the first bucket also what is
 * below, the last what is above); the Fenwick tree holds the bucket
 * counts and sums; time_[c] is case c's time.
 */
#ifndef CONTAGIUM_LABELLED_BUCKETED_TIMES_H
#define CONTAGIUM_LABELLED_BUCKETED_TIMES_H

#include <utility>
#include <vector>

namespace contagium {
namespace labelled {

class BucketedTimes {
public:
    /* (time, case) pairs sorted by time, the cases 0 .. n - 1. */
    explicit BucketedTimes(
        const std::vector<std::pair<double, int>> &sorted = {});

    int size() const { return static_cast<int>(time_.size()); }
    double time_of(int c) const { return time_[c]; }

    /* The number and the sum of the times strictly before t. */
    struct Prefix {
        int count;
        double sum;
        /* integral from -infinity to t of the number of times at or
         * before s, ds */
        double integral(double t) const { return count * t - sum; }
    };
    Prefix prefix(double t) const;
    int count_before(double t) const { return prefix(t).count; }
    /* The case with the k-th smallest time, k = 0 .. size() - 1. */
    int case_at(int k) const;

    /* Moves case c to time t. */
    void move(int c, double t);

    /* The (time, case) pairs in time order. */
    std::vector<std::pair<double, int>> in_order() const;

private:
    void build(const std::vector<std::pair<double, int>> &sorted);
    /* The bucket whose range holds t. */
    int bucket_of(double t) const;
    /* Adds (count, sum) to bucket b's entries in the Fenwick tree. */
    void add(int b, int count, double sum);

    std::vector<double> time_;  /* by case */
    std::vector<double> lower_;  /* lower bound of each bucket but the first */
    std::vector<std::vector<std::pair<double, int>>> buckets_;
    std::vector<int> tree_count_;  /* Fenwick tree, 1-based */
    std::vector<double> tree_sum_;
    int top_bit_ = 0;  /* the largest power of two <= the bucket count */
};

}  // namespace labelled
}  // namespace contagium

#endif
