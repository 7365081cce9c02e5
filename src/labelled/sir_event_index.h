/*
 * The event index of a labelled SIR history: the infections (movable, one
 * per case), the removals (fixed), each infection's infective count, and
 * the running likelihood terms of sir_terms.h, kept up to date move by
 * move.
 *
 * Invariants, restored by every apply():
 *   the integer kept with infection j in infections_ is its count c_j =
 *   infections strictly before I_j - removals strictly before I_j;
 *   pressure_, sum_log_counts_ and zero_counts_ equal what
 *   sir_terms_from_scratch() gives for the current times, up to rounding.
 *
 * Moving infection k from a to b changes S(t) by -/+1 and Inf(t) by +/-1
 * on [min(a, b), max(a, b)] only, so
 *   P(b) - P(a) = integral_b^a (N - 1 - 2 A(t) + B(t)) dt,
 * A and B counting the other infections and the removals at or before t,
 * and the counts of the other infections in (min, max] change by one. A
 * move costs O(log n + infections between a and b).
 *
 * The SEIR index keeps a second MovableTimes for the onsets of
 * infectiousness beside infections_ and removals_ (InfectionIndex); in SIR
 * one set serves both roles.
 */
#ifndef CONTAGIUM_LABELLED_SIR_EVENT_INDEX_H
#define CONTAGIUM_LABELLED_SIR_EVENT_INDEX_H

#include <utility>
#include <vector>

#include "infection_index.h"

namespace contagium {
namespace labelled {

/* What moving one infection would change. */
struct SirMoveEffect {
    int moved_case;          /* the moved case */
    int position;            /* its position before the move */
    double time;             /* its new infection time */
    double pressure_change;
    double log_count_change; /* change in the sum of log c_j over c_j > 0 */
    int zero_count_change;
    int new_count;           /* the moved case's count at its new time */
    /* Positions for apply(): infections at or before min(old, new) and
     * max(old, new), and the moved case's new position. */
    int first;
    int last;
    int to;

    bool feasible(int zero_counts) const {
        return zero_counts + zero_count_change == 1;
    }
};

class SirEventIndex : public InfectionIndex {
public:
    /* infections[j], removals[j]: case j; population N >= n. */
    SirEventIndex(const std::vector<double> &infections,
                  const std::vector<double> &removals, double population);

    /* The effect of moving case c's infection to t < R_c, without moving. */
    SirMoveEffect evaluate(int c, double t) const;
    /* Moves the infection as evaluated. */
    void apply(const SirMoveEffect &effect);

    /* A history with every infection moved at once, evaluated from
     * scratch (by sorting the infections and merging them with the sorted
     * removals), to be adopted or dropped. */
    struct Candidate {
        std::vector<std::pair<double, int>> order;  /* (time, case) */
        std::vector<int> counts;                    /* in that order */
        SirTerms terms;
    };
    /* infections[j]: case j. */
    Candidate candidate(const std::vector<double> &infections) const;
    /* The same from the (time, case) pairs already in time order. */
    Candidate candidate_in_order(
        std::vector<std::pair<double, int>> order) const;
    void adopt(const Candidate &candidate);

    /* Recomputes counts and terms from the current times, clearing the
     * rounding that running sums gather over many moves. */
    void refresh();

protected:
    /* Tables of log counts that hold counts up to `cases`, for an index
     * whose cases come and go. */
    void reserve_counts(int cases);

private:
    /* The counts and their terms from the current times. */
    void recount();

    /* log(c + 1) - log(c) and log(c - 1) - log(c), log 0 as 0 */
    std::vector<double> log_up_;
    std::vector<double> log_down_;
};

}  // namespace labelled
}  // namespace contagium

#endif
