/*
 * Who infected whom, for the moves that record each case's infector
 * beside the times (infector_moves.h, seir_infector_moves.h): each case's
 * infector (-1 for none) and, for each case, the list of its infectees,
 * doubly linked through the infectees so that a case joins or leaves a
 * list in O(1).
 *
 * Invariant: j is in the list of k exactly when infector(j) == k.
 */
#ifndef CONTAGIUM_LABELLED_INFECTOR_LINKS_H
#define CONTAGIUM_LABELLED_INFECTOR_LINKS_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace contagium {
namespace labelled {

class InfectorLinks {
public:
    explicit InfectorLinks(int cases)
        : infector_(cases, -1), first_(cases, -1), next_(cases, -1),
          previous_(cases, -1) {}

    /* No case has an infector. */
    void clear() {
        std::fill(infector_.begin(), infector_.end(), -1);
        std::fill(first_.begin(), first_.end(), -1);
    }

    int infector(int c) const { return infector_[c]; }
    /* The infectees of k: first_infectee(k), then next_infectee(j) until
     * -1. */
    int first_infectee(int k) const { return first_[k]; }
    int next_infectee(int j) const { return next_[j]; }

    /* Makes `infector` the infector of `infectee`, which has none. */
    void link(int infectee, int infector) {
        infector_[infectee] = infector;
        previous_[infectee] = -1;
        next_[infectee] = first_[infector];
        if (first_[infector] >= 0) previous_[first_[infector]] = infectee;
        first_[infector] = infectee;
    }
    /* Takes `infectee`'s infector away. */
    void unlink(int infectee) {
        const int infector = infector_[infectee];
        const int before = previous_[infectee];
        const int after = next_[infectee];
        if (before >= 0) next_[before] = after;
        else first_[infector] = after;
        if (after >= 0) previous_[after] = before;
        infector_[infectee] = -1;
    }

private:
    std::vector<int> infector_;
    std::vector<int> first_;
    std::vector<int> next_;
    std::vector<int> previous_;
};

/* log(new_choices) - log(old_choices) for a move that redraws a case's
 * infector among new_choices cases where it had old_choices, a count of
 * 0 (no infector drawn) read as 1. */
inline double log_choice_ratio(int new_choices, int old_choices)
{
    return (new_choices > 0 ? std::log(static_cast<double>(new_choices)) : 0) -
           (old_choices > 0 ? std::log(static_cast<double>(old_choices)) : 0);
}

}  // namespace labelled
}  // namespace contagium

#endif
