/*
 * One time per case in a balanced search tree (a treap whose nodes are the
 * cases themselves), with the size and the sum of the times under each
 * node, so that counting the times before t, summing them, picking the
 * k-th and moving one case's time all cost O(log n) expected, however far
 * the time moves.
 *
 * Invariants: the nodes in the tree are ordered by (time, case) in order
 * and by priority from the root down; a node's size and sum are the number
 * and the sum of the times of its subtree. A case taken out with erase()
 * keeps its last time until insert() puts it back.
 */
#ifndef CONTAGIUM_LABELLED_RANKED_TIMES_H
#define CONTAGIUM_LABELLED_RANKED_TIMES_H

#include <cstdint>
#include <utility>
#include <vector>

namespace contagium {
namespace labelled {

class RankedTimes {
public:
    /* (time, case) pairs sorted by time, the cases 0 .. n - 1. */
    explicit RankedTimes(const std::vector<std::pair<double, int>> &sorted);

    int size() const { return size_of(root_); }
    double time_of(int c) const { return nodes_[c].time; }

    /* Number of times strictly before t, and at or before t. */
    int count_before(double t) const;
    int count_at_or_before(double t) const;
    /* The number and the sum of the times strictly before t, in one
     * descent. */
    struct Prefix {
        int count;
        double sum;
        /* integral from -infinity to t of the number of times at or
         * before s, ds (times equal to t add nothing) */
        double integral(double t) const { return count * t - sum; }
    };
    Prefix prefix(double t) const;
    /* The case with the k-th smallest time, k = 0 .. size() - 1. */
    int case_at(int k) const;
    /* The case with the earliest time, or -1 when the tree is empty. */
    int first_case() const;

    /* Takes case c out of the tree, and puts it back with time t. */
    void erase(int c);
    void insert(int c, double t);

    /* The (time, case) pairs in time order. */
    std::vector<std::pair<double, int>> in_order() const;

private:
    /* One case: its time, priority, children and subtree totals, together
     * so that a descent touches one cache line a level. */
    struct Node {
        double time;
        double sum;
        int left;
        int right;
        int size;
        std::uint32_t priority;
    };
    bool before(int a, int b) const {
        return nodes_[a].time < nodes_[b].time ||
               (nodes_[a].time == nodes_[b].time && a < b);
    }
    int size_of(int v) const { return v < 0 ? 0 : nodes_[v].size; }
    double sum_of(int v) const { return v < 0 ? 0 : nodes_[v].sum; }
    void update(int v) {
        Node &node = nodes_[v];
        node.size = 1 + size_of(node.left) + size_of(node.right);
        node.sum = node.time + sum_of(node.left) + sum_of(node.right);
    }
    /* Nodes of v's subtree before c go to `low`, the others to `high`. */
    void split(int v, int c, int &low, int &high);
    int merge(int low, int high);
    int build(int first, int last);

    std::vector<Node> nodes_;
    std::vector<int> order_;  /* scratch for the build and the paths */
    int root_;
};

}  // namespace labelled
}  // namespace contagium

#endif
