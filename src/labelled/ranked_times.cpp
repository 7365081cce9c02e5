/*
 * Keeps one time per case in a treap, so that ranks, prefix sums and single-case moves follow one
 * path down from the root. The constructor builds the tree in linear time from sorted pairs;
 * afterwards a case moves by erase() and then insert(), which relink nodes through merge() and
 * split() and refresh the totals along the path. Both use order_ as scratch, so its contents mean
 * nothing between calls.
 */
#include "ranked_times.h"

namespace contagium {
namespace labelled {

namespace {
/* A fixed scramble of the case number: the priorities only shape the tree
 * and must not depend on the times, which they do not. */
std::uint32_t scramble(std::uint32_t x)
{
    // Each step, a xor with a right shift or a product with an odd constant, is invertible modulo
    // 2^32, so distinct cases get distinct priorities.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
}

RankedTimes::RankedTimes(const std::vector<std::pair<double, int>> &sorted)
    : nodes_(sorted.size()), order_(sorted.size()), root_(-1)
{
    for (std::size_t p = 0; p < sorted.size(); p++) {
        const int c = sorted[p].second;
        nodes_[c] = Node{sorted[p].first, sorted[p].first, -1, -1, 1,
                         scramble(static_cast<std::uint32_t>(c) + 1U)};
        order_[p] = c;
    }
    root_ = build(0, static_cast<int>(sorted.size()));
}

/* The treap of order_[first .. last - 1], already in key order, in one
 * pass: a stack holds the right spine, each node taking as its left child
 * the last of the spine nodes of lower priority that it pops. */
int RankedTimes::build(int first, int last)
{
    std::vector<int> spine;
    for (int p = first; p < last; p++) {
        const int v = order_[p];
        int popped = -1;
        // For priorities 5, 3, 4 in key order, 4 pops 3, adopts it as left child and becomes the
        // right child of 5.
        while (!spine.empty() &&
               nodes_[spine.back()].priority < nodes_[v].priority) {
            popped = spine.back();
            spine.pop_back();
        }
        nodes_[v].left = popped;
        if (!spine.empty()) nodes_[spine.back()].right = v;
        spine.push_back(v);
    }
    /* The sizes and sums bottom up: post-order over the finished tree. */
    const int root = spine.empty() ? -1 : spine.front();
    std::vector<std::pair<int, bool>> stack;
    if (root >= 0) stack.push_back({root, false});
    while (!stack.empty()) {
        const std::pair<int, bool> top = stack.back();
        stack.pop_back();
        const int v = top.first;
        if (top.second) {
            update(v);
            continue;
        }
        // Pushed back beneath its children, v is popped again only when both subtrees have the
        // totals that update() reads.
        stack.push_back({v, true});
        if (nodes_[v].left >= 0) stack.push_back({nodes_[v].left, false});
        if (nodes_[v].right >= 0) stack.push_back({nodes_[v].right, false});
    }
    return root;
}

int RankedTimes::count_before(double t) const
{
    return prefix(t).count;
}

int RankedTimes::count_at_or_before(double t) const
{
    int count = 0;
    for (int v = root_; v >= 0;) {
        const Node &node = nodes_[v];
        // Equality goes right here, so tied times count; prefix() sends them left.
        if (node.time <= t) {
            count += 1 + size_of(node.left);
            v = node.right;
        } else {
            v = node.left;
        }
    }
    return count;
}

RankedTimes::Prefix RankedTimes::prefix(double t) const
{
    Prefix out{0, 0.0};
    for (int v = root_; v >= 0;) {
        const Node &node = nodes_[v];
        if (node.time < t) {
            out.count += 1 + size_of(node.left);
            out.sum += node.time + sum_of(node.left);
            v = node.right;
        } else {
            v = node.left;
        }
    }
    return out;
}

int RankedTimes::case_at(int k) const
{
    for (int v = root_; v >= 0;) {
        const int below = size_of(nodes_[v].left);
        if (k < below) {
            v = nodes_[v].left;
        } else if (k == below) {
            return v;
        } else {
            // Skips the left subtree and v itself: k = 5 with below = 3 becomes k = 1 in the right
            // subtree.
            k -= below + 1;
            v = nodes_[v].right;
        }
    }
    return -1;
}

int RankedTimes::first_case() const
{
    int v = root_;
    if (v < 0) return -1;
    while (nodes_[v].left >= 0) v = nodes_[v].left;
    return v;
}

void RankedTimes::split(int v, int c, int &low, int &high)
{
    if (v < 0) {
        low = high = -1;
    } else if (before(v, c)) {
        // The child link is itself the output, so the part of the right subtree before c is
        // reattached to v before update(v) runs.
        split(nodes_[v].right, c, nodes_[v].right, high);
        low = v;
        update(v);
    } else {
        split(nodes_[v].left, c, low, nodes_[v].left);
        high = v;
        update(v);
    }
}

int RankedTimes::merge(int low, int high)
{
    // Every key in low must precede every key in high; the root of higher priority stays on top,
    // which keeps both orders.
    if (low < 0) return high;
    if (high < 0) return low;
    if (nodes_[low].priority > nodes_[high].priority) {
        nodes_[low].right = merge(nodes_[low].right, high);
        update(low);
        return low;
    }
    nodes_[high].left = merge(low, nodes_[high].left);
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
    // c must be in the tree and its time unchanged since insertion, as the descent steers by that
    // time and ends only at c.
    while (*link != c) {
        path.push_back(*link);
        link = before(c, *link) ? &nodes_[*link].left : &nodes_[*link].right;
    }
    *link = merge(nodes_[c].left, nodes_[c].right);
    nodes_[c].left = nodes_[c].right = -1;
    update(c);
    // Deepest first, since each total is rebuilt from the children's totals.
    for (std::size_t k = path.size(); k-- > 0;) update(path[k]);
}

void RankedTimes::insert(int c, double t)
{
    // The time is set first because before() steers both the descent and the split by it.
    nodes_[c].time = t;
    nodes_[c].left = nodes_[c].right = -1;
    std::vector<int> &path = order_;
    path.clear();
    int *link = &root_;
    // Stops at the first node that c outranks; c takes its place and that subtree is split around
    // c.
    while (*link >= 0 && nodes_[*link].priority > nodes_[c].priority) {
        path.push_back(*link);
        link = before(c, *link) ? &nodes_[*link].left : &nodes_[*link].right;
    }
    split(*link, c, nodes_[c].left, nodes_[c].right);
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
            v = nodes_[v].left;
        }
        v = stack.back();
        stack.pop_back();
        out.emplace_back(nodes_[v].time, v);
        v = nodes_[v].right;
    }
    return out;
}

}  // namespace labelled
}  // namespace contagium
