/*
 * The event index of an outbreak observed until T, whose cases not yet
 * removed come and go: each unremoved case is kept with its removal at T
 * (so the pressure ends at T), and cases are added and deleted in place.
 *
 * The removals the index searches (removals_) are the removed cases'
 * only: a removal at T never comes before an infection, all of which are
 * before T, so it changes no count and no pressure before T, and leaving
 * it out lets cases come and go without touching the removals.
 *
 * Adding an infection at t < T makes one more infective and one fewer
 * susceptible on [t, T], so the pressure changes by
 *   integral_t^T (N - 1 - 2 A(u) + B(u)) du,
 * A and B counting the infections and removals at or before u, and every
 * infection after t counts one more infective; deleting one undoes that.
 * Both cost O(log n + the infections after t), as a move does.
 */
#ifndef CONTAGIUM_LABELLED_ONGOING_EVENT_INDEX_H
#define CONTAGIUM_LABELLED_ONGOING_EVENT_INDEX_H

#include <vector>

#include "sir_event_index.h"

namespace contagium {
namespace labelled {

/* What adding or deleting an unremoved case would change. */
struct JumpEffect {
    double time;              /* the infection added or deleted */
    int deleted_case;         /* -1 for an addition */
    double pressure_change;
    double log_count_change;
    int zero_count_change;
    int count;                /* an added case's count */
    SirMoveEffect move;       /* a deletion as a move to T */

    bool feasible(int zero_counts) const {
        return zero_counts + zero_count_change == 1;
    }
};

class OngoingEventIndex : public SirEventIndex {
public:
    /* infections[j], j < removed.size(): removed case j, removed at
     * removed[j]; the later ones the unremoved cases. */
    OngoingEventIndex(const std::vector<double> &infections,
                      const std::vector<double> &removed, double until,
                      double population);

    double until() const { return until_; }

    JumpEffect evaluate_addition(double t) const;
    /* Case c must be an unremoved one. */
    JumpEffect evaluate_deletion(int c) const;
    /* An added case takes the label cases(); a deleted one's label goes
     * to the case labelled cases() - 1. */
    void apply(const JumpEffect &effect);
    using SirEventIndex::apply;

private:
    double until_;
};

}  // namespace labelled
}  // namespace contagium

#endif
