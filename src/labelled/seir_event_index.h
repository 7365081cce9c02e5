/*
 * The event index of a labelled SEIR history: the infections and the
 * onsets of infectiousness (movable, one of each per case), the removals
 * (fixed), each infection's infectious count, and the running likelihood
 * terms of seir_terms.h, kept up to date move by move.
 *
 * Invariants, restored by every apply():
 *   the integer kept beside infection j in infections_ is its count c_j =
 *   onsets strictly before I_j - removals strictly before I_j;
 *   pressure_, sum_log_counts_ and zero_counts_ equal what
 *   seir_terms_from_scratch() gives for the current times, up to rounding;
 *   I_j < M_j <= R_j for every case (the caller proposes only such moves).
 *
 * Moving infection k from a to b (b < M_k) changes S(t) by -/+1 on
 * [min(a, b), max(a, b)] only, so P changes by -/+ the integral of Inf(t)
 * there, and only k's own count changes. Moving onset k from a to b
 * (I_k < b <= R_k) changes Inf(t) by +/-1 there, so P changes by +/- the
 * integral of S(t), and the counts of the infections in (min, max] change
 * by one. Each costs O(log n + events between a and b).
 */
#ifndef CONTAGIUM_LABELLED_SEIR_EVENT_INDEX_H
#define CONTAGIUM_LABELLED_SEIR_EVENT_INDEX_H

#include <utility>
#include <vector>

#include "infection_index.h"
#include "movable_times.h"
#include "seir_terms.h"

namespace contagium {
namespace labelled {

/* What moving one infection or one onset would change. */
struct SeirMoveEffect {
    int moved_case;
    bool onset;              /* the onset moves (else the infection) */
    double time;             /* its new time */
    double pressure_change;
    double log_count_change; /* change in the sum of log c_j over c_j > 0 */
    int zero_count_change;
    int new_count;           /* an infection move: the case's new count */
};

class SeirEventIndex : public InfectionIndex {
public:
    /* infections[j], onsets[j], removals[j]: case j; population N >= n. */
    SeirEventIndex(const std::vector<double> &infections,
                   const std::vector<double> &onsets,
                   const std::vector<double> &removals, double population);

    double onset_time(int c) const { return onsets_.time_of(c); }
    const std::vector<double> &onset_times() const {
        return onsets_.by_case();
    }
    /* The (time, case) pairs of the onsets in time order. */
    std::vector<std::pair<double, int>> onset_order() const;
    bool feasible_after(const SeirMoveEffect &effect) const {
        return zero_counts_ + effect.zero_count_change == 1;
    }

    /* The effect of moving case c's infection to t < M_c, or its onset to
     * t with I_c < t <= R_c, without moving. */
    SeirMoveEffect evaluate_infection(int c, double t) const;
    SeirMoveEffect evaluate_onset(int c, double t) const;
    /* Moves as evaluated. */
    void apply(const SeirMoveEffect &effect);
    /* Sets the running terms back to `saved`, taken before moves that
     * have since been undone, so that undoing leaves no rounding behind. */
    void restore_terms(const SeirTerms &saved) {
        pressure_ = saved.pressure;
        sum_log_counts_ = saved.sum_log_counts;
        zero_counts_ = saved.zero_counts;
    }

    /* Recomputes counts and terms from the current times, clearing the
     * rounding that running sums gather over many moves. */
    void refresh();

    /* Takes the infections and onsets of a possible history of the same
     * cases, as (time, case) pairs in time order, and counts them in one
     * pass over the events, without sorting. */
    void adopt_in_order(const std::vector<std::pair<double, int>> &infections,
                        const std::vector<std::pair<double, int>> &onsets);

    /* A history with every infection and onset moved at once, scored in
     * one pass over its events (the same terms, to the bit, as
     * seir_terms_from_scratch()), to be adopted or dropped. The new times
     * are sorted from the current order, which the joint moves keep
     * nearly, so a small change costs O(n). */
    struct Candidate {
        std::vector<std::pair<double, int>> infections;  /* (time, case) */
        std::vector<std::pair<double, int>> onsets;
        std::vector<int> counts;  /* in the infections' order */
        SeirTerms terms;
    };
    /* infections[j], onsets[j]: case j. */
    Candidate candidate(const std::vector<double> &infections,
                        const std::vector<double> &onsets) const;
    void adopt(const Candidate &candidate);
    /* The removals as (time, case) pairs in time order. */
    const std::vector<std::pair<double, int>> &removal_order() const {
        return removal_order_;
    }

private:
    /* The integral over [lo, hi] of the number of `times` at or before s,
     * by a walk over those in (lo, hi]. */
    static double integral_of_count(const MovableTimes &times, double lo,
                                    double hi);

    MovableTimes onsets_;
    std::vector<std::pair<double, int>> removal_order_;
};

}  // namespace labelled
}  // namespace contagium

#endif
