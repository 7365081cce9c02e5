#include "ranked_times.h"

namespace contagium {
namespace labelled {

namespace {
/* A fixed scramble of the case number: the priorities only shape the tree
 * and must not depend on the times, which they do not. */
std::uint32_t scramble(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
}

RankedTimes::RankedTimes(const std::vector<std::pair<double, int>> &sorted)
    : time_(sorted.size()), priority_(sorted.size()),
      left_(sorted.size(), -1), right_(sorted.size(), -1),
      size_(sorted.size(), 1), sum_(sorted.size(), 0.0),
      order_(sorted.size()), root_(-1)
{
    for (std::size_t p = 0; p < sorted.size(); p++) {
        const int c = sorted[p].second;
        time_[c] = sorted[p].first;
        priority_[c] = scramble(static_cast<std::uint32_t>(c) + 1U);
        order_[p] = c;
    }
    root_ = build(0, static_cast<int>(sorted.size()));
}

/* The subtree of order_[first .. last - 1]: its node of highest priority
 * at the root. Balanced in expectation, built in O(n log n). */
int RankedTimes::build(int first, int last)
{
    if (first >= last) return -1;
    int top = first;
    for (int p = first + 1; p < last; p++) {
        if (priority_[order_[p]] > priority_[order_[top]]) top = p;
    }
    const int v = order_[top];
    left_[v] = build(first, top);
    right_[v] = build(top + 1, last);
    update(v);
    return v;
}

int RankedTimes::count_before(double t) const
{
    int count = 0;
    for (int v = root_; v >= 0;) {
        if (time_[v] < t) {
            count += 1 + (left_[v] < 0 ? 0 : size_[left_[v]]);
            v = right_[v];
        } else {
            v = left_[v];
        }
    }
    return count;
}

int RankedTimes::count_at_or_before(double t) const
{
    int count = 0;
    for (int v = root_; v >= 0;) {
        if (time_[v] <= t) {
            count += 1 + (left_[v] < 0 ? 0 : size_[left_[v]]);
            v = right_[v];
        } else {
            v = left_[v];
        }
    }
    return count;
}

RankedTimes::Prefix RankedTimes::prefix(double t) const
{
    Prefix out{0, 0.0};
    for (int v = root_; v >= 0;) {
        if (time_[v] < t) {
            out.count += 1 + (left_[v] < 0 ? 0 : size_[left_[v]]);
            out.sum += time_[v] + (left_[v] < 0 ? 0 : sum_[left_[v]]);
            v = right_[v];
        } else {
            v = left_[v];
        }
    }
    return out;
}

int RankedTimes::case_at(int k) const
{
    for (int v = root_; v >= 0;) {
        const int below = left_[v] < 0 ? 0 : size_[left_[v]];
        if (k < below) {
            v = left_[v];
        } else if (k == below) {
            return v;
        } else {
            k -= below + 1;
            v = right_[v];
        }
    }
    return -1;
}

int RankedTimes::first_case() const
{
    int v = root_;
    if (v < 0) return -1;
    while (left_[v] >= 0) v = left_[v];
    return v;
}

void RankedTimes::split(int v, int c, int &low, int &high)
{
    if (v < 0) {
        low = high = -1;
    } else if (before(v, c)) {
        split(right_[v], c, right_[v], high);
        low = v;
        update(v);
    } else {
        split(left_[v], c, low, left_[v]);
        high = v;
        update(v);
    }
}

int RankedTimes::merge(int low, int high)
{
    if (low < 0) return high;
    if (high < 0) return low;
    if (priority_[low] > priority_[high]) {
        right_[low] = merge(right_[low], high);
        update(low);
        return low;
    }
    left_[high] = merge(low, left_[high]);
    update(high);
    return high;
}

void RankedTimes::erase(int c)
{
    /* Down to c, then c replaced by the merge of its subtrees; the sizes
     * and sums on the path are recomputed on the way back. */
    std::vector<int> &path = order_;
    path.clear();
    int *link = &root_;
    while (*link != c) {
        path.push_back(*link);
        link = before(c, *link) ? &left_[*link] : &right_[*link];
    }
    *link = merge(left_[c], right_[c]);
    left_[c] = right_[c] = -1;
    size_[c] = 1;
    sum_[c] = time_[c];
    for (std::size_t k = path.size(); k-- > 0;) update(path[k]);
}

void RankedTimes::insert(int c, double t)
{
    time_[c] = t;
    left_[c] = right_[c] = -1;
    std::vector<int> &path = order_;
    path.clear();
    int *link = &root_;
    while (*link >= 0 && priority_[*link] > priority_[c]) {
        path.push_back(*link);
        link = before(c, *link) ? &left_[*link] : &right_[*link];
    }
    split(*link, c, left_[c], right_[c]);
    update(c);
    *link = c;
    for (std::size_t k = path.size(); k-- > 0;) update(path[k]);
}

std::vector<std::pair<double, int>> RankedTimes::in_order() const
{
    std::vector<std::pair<double, int>> out;
    out.reserve(size());
    std::vector<int> stack;
    int v = root_;
    while (v >= 0 || !stack.empty()) {
        while (v >= 0) {
            stack.push_back(v);
            v = left_[v];
        }
        v = stack.back();
        stack.pop_back();
        out.emplace_back(time_[v], v);
        v = right_[v];
    }
    return out;
}

}  // namespace labelled
}  // namespace contagium
