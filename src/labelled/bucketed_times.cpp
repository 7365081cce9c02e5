/*
 * Sorted times are cut into buckets, and queries combine whole-bucket totals from a Fenwick tree
 * with a look inside one bucket. The constructor hands its pairs to build, which sets the bounds
 * that bucket_of searches for prefix and move. A move edits two buckets, the tree and time_
 * together, since queries read the buckets and the tree side by side. When the receiving bucket
 * grows too long, in_order flattens the buckets and build starts over.
 */
#include "bucketed_times.h"

#include <algorithm>
#include <cmath>

namespace contagium {
namespace labelled {

namespace {
/* Times per bucket at a build: a bucket's scan and shift stay within a
 * cache line or two. */
const int BUCKET_SIZE = 32;
}

BucketedTimes::BucketedTimes(const std::vector<std::pair<double, int>> &sorted)
{
    build(sorted);
}

void BucketedTimes::build(const std::vector<std::pair<double, int>> &sorted)
{
    const int n = static_cast<int>(sorted.size());
    time_.resize(n);
    // At least one bucket exists even for empty input, so lower_ gets size 0 and a lookup still
    // lands on bucket 0. With 33 times there are two buckets, the second starting at sorted[32].
    const int count = std::max(1, (n + BUCKET_SIZE - 1) / BUCKET_SIZE);
    lower_.resize(count - 1);
    for (int b = 1; b < count; b++) {
        lower_[b - 1] = sorted[b * BUCKET_SIZE].first;
    }
    buckets_.assign(count, {});
    tree_count_.assign(count + 1, 0);
    tree_sum_.assign(count + 1, 0.0);
    for (const auto &entry : sorted) {
        time_[entry.second] = entry.first;
        /* Ties at a bound all go to the later bucket. */
        buckets_[bucket_of(entry.first)].push_back(entry);
    }
    /* The Fenwick tree in O(B): each entry passes its totals to its
     * parent. */
    for (int b = 0; b < count; b++) {
        tree_count_[b + 1] += static_cast<int>(buckets_[b].size());
        for (const auto &entry : buckets_[b]) tree_sum_[b + 1] += entry.first;
        // Adding the lowest set bit gives the next node covering this one: node 3 passes its
        // totals to 4, node 6 to 8. Going upward in order means a node is complete before it is
        // passed on.
        const int parent = (b + 1) + ((b + 1) & -(b + 1));
        if (parent <= count) {
            tree_count_[parent] += tree_count_[b + 1];
            tree_sum_[parent] += tree_sum_[b + 1];
        }
    }
    top_bit_ = 1;
    while (2 * top_bit_ <= count) top_bit_ *= 2;
}

int BucketedTimes::bucket_of(double t) const
{
    return static_cast<int>(std::upper_bound(lower_.begin(), lower_.end(), t) -
                            lower_.begin());
}

void BucketedTimes::add(int b, int count, double sum)
{
    const int buckets = static_cast<int>(buckets_.size());
    for (int i = b + 1; i <= buckets; i += i & -i) {
        tree_count_[i] += count;
        tree_sum_[i] += sum;
    }
}

BucketedTimes::Prefix BucketedTimes::prefix(double t) const
{
    const int b = bucket_of(t);
    Prefix p{0, 0.0};
    // Node b sums up buckets 0 to b - 1, so bucket b itself is left for the scan below. For b = 3
    // the loop reads nodes 3 and 2.
    for (int i = b; i > 0; i -= i & -i) {
        p.count += tree_count_[i];
        p.sum += tree_sum_[i];
    }
    for (const auto &entry : buckets_[b]) {
        if (!(entry.first < t)) break;
        p.count++;
        p.sum += entry.first;
    }
    return p;
}

int BucketedTimes::case_at(int k) const
{
    const int buckets = static_cast<int>(buckets_.size());
    int b = 0;
    // Descends by halving steps, skipping blocks that lie wholly at or before rank k. With bucket
    // counts 3, 2, 4 and k = 4, step 2 fails (5 > 4), step 1 skips 3, and the answer is entry 1 of
    // bucket 1.
    for (int step = top_bit_; step > 0; step /= 2) {
        if (b + step <= buckets && tree_count_[b + step] <= k) {
            b += step;
            k -= tree_count_[b];
        }
    }
    return buckets_[b][k].second;
}

void BucketedTimes::move(int c, double t)
{
    const double old = time_[c];
    std::vector<std::pair<double, int>> &from = buckets_[bucket_of(old)];
    // The search must find exactly this pair, so time_[c] has to equal the stored time until the
    // erase is done.
    from.erase(std::lower_bound(from.begin(), from.end(),
                                std::make_pair(old, c)));
    add(bucket_of(old), -1, -old);
    const int b = bucket_of(t);
    std::vector<std::pair<double, int>> &to = buckets_[b];
    to.insert(std::lower_bound(to.begin(), to.end(), std::make_pair(t, c)),
              std::make_pair(t, c));
    add(b, 1, t);
    time_[c] = t;
    /* Times that crowd into one bucket: new bounds from the current
     * times. */
    const double limit = std::max(8.0 * BUCKET_SIZE, 4 * std::sqrt(size()));
    // The limit is 256 up to 4096 cases and grows as four times the square root beyond. The
    // rebuild invalidates `to`, so it comes last.
    if (static_cast<double>(to.size()) > limit) build(in_order());
}

std::vector<std::pair<double, int>> BucketedTimes::in_order() const
{
    std::vector<std::pair<double, int>> out;
    out.reserve(time_.size());
    for (const auto &bucket : buckets_) {
        out.insert(out.end(), bucket.begin(), bucket.end());
    }
    return out;
}

}  // namespace labelled
}  // namespace contagium
