/*
 * Event times that move, one per case, kept sorted with their case labels.
 *
 * Each time carries an integer (the infective count, for infections) kept
 * beside it in position order, so that a scan of a range of times reads
 * contiguous memory.
 *
 * Invariants: times_ is non-decreasing; label_[p] is the case whose time
 * is times_[p] and value_[p] its integer; position_[label_[p]] == p. A
 * move shifts the cases between
 * the old and the new position by one place (std::rotate), so it costs
 * O(log n + the number of times between the two), never a full sort.
 */
#ifndef CONTAGIUM_LABELLED_MOVABLE_TIMES_H
#define CONTAGIUM_LABELLED_MOVABLE_TIMES_H

#include <vector>

namespace contagium {
namespace labelled {

class MovableTimes {
public:
    /* times[j] is the time of case j. */
    explicit MovableTimes(const std::vector<double> &times);

    int size() const { return static_cast<int>(times_.size()); }
    double time_of(int c) const { return times_[position_[c]]; }
    int position_of(int c) const { return position_[c]; }
    double time_at(int p) const { return times_[p]; }
    int case_at(int p) const { return label_[p]; }
    int value_at(int p) const { return value_[p]; }
    int value_of(int c) const { return value_[position_[c]]; }
    void set_value_of(int c, int v) { value_[position_[c]] = v; }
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

    /* Moves case c (and its integer) to time t; its new position is
     * others_before(c, t). */
    void move(int c, double t);

    /* Times indexed by case. */
    std::vector<double> by_case() const;

private:
    std::vector<double> times_;
    std::vector<int> label_;
    std::vector<int> value_;
    std::vector<int> position_;
};

}  // namespace labelled
}  // namespace contagium

#endif
