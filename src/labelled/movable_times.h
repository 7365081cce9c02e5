/*
 * Event times that move, one per case, kept sorted with their case labels.
 *
 * Each time carries an integer (the infective count, for infections) kept
 * beside it in position order, so that a scan of a range of times reads
 * contiguous memory.
 *
 * Invariants: times_ is non-decreasing; label_[p] is the case whose time
 * is times_[p] and value_[p] its integer; time_of_case_[label_[p]] ==
 * times_[p]. A case's position is found by binary search on its time, so
 * a move only shifts the entries between the old and the new position by
 * one place: O(log n + the number of times between the two),
 * never a full sort.
 */
#ifndef CONTAGIUM_LABELLED_MOVABLE_TIMES_H
#define CONTAGIUM_LABELLED_MOVABLE_TIMES_H

#include <utility>
#include <vector>

namespace contagium {
namespace labelled {

class MovableTimes {
public:
    /* times[j] is the time of case j. */
    explicit MovableTimes(const std::vector<double> &times);
    /* From (time, case) pairs already sorted by time, and the integers in
     * the same order. */
    MovableTimes(const std::vector<std::pair<double, int>> &sorted,
                 const std::vector<int> &values);

    int size() const { return static_cast<int>(times_.size()); }
    double time_of(int c) const { return time_of_case_[c]; }
    int position_of(int c) const;
    double time_at(int p) const { return times_[p]; }
    int case_at(int p) const { return label_[p]; }
    int value_at(int p) const { return value_[p]; }
    void set_value_at(int p, int v) { value_[p] = v; }
    /* Adds `step` to the integers of positions first .. last - 1 except
     * `skip`. */
    void add_to_values(int first, int last, int skip, int step);
    /* Contiguous views for scans. */
    const double *times_data() const { return times_.data(); }
    const int *values_data() const { return value_.data(); }
    /* The case with the earliest time. */
    int first_case() const { return label_[0]; }

    /* Number of times strictly before t, and at or before t (case c's own
     * time included, if it qualifies). */
    int count_before(double t) const;
    int count_at_or_before(double t) const;
    /* Number of times of cases other than c strictly before t. */
    int others_before(int c, double t) const;
    /* From p = count_before(t), count_at_or_before(t): p moved past the
     * times equal to t. */
    int end_of_ties(int p, double t) const {
        while (p < size() && times_[p] == t) p++;
        return p;
    }

    /* Moves case c, at position `from`, to time t with the integer v; its
     * new position is others_before(c, t). */
    void move(int c, int from, double t, int v);
    /* The same with the new position known. */
    void move_to(int c, int from, int to, double t, int v);

    /* A new case, labelled size(), at time t with the integer v, placed
     * before any other case at t. */
    void insert(double t, int v);
    /* Removes case c; the case labelled size() - 1 takes its label. */
    void erase(int c);

    /* Times indexed by case. */
    const std::vector<double> &by_case() const { return time_of_case_; }

private:
    std::vector<double> times_;
    std::vector<int> label_;
    std::vector<int> value_;
    std::vector<double> time_of_case_;
};

}  // namespace labelled
}  // namespace contagium

#endif
