/*
 * Moves of one infection time at a time whose cost does not grow with how
 * far the time moves: each case's infector is recorded beside the times,
 * so that a move changes the likelihood only through the moved case.
 *
 * The labelled likelihood's product over infections of c_j, the number
 * of infectives just before I_j, is the number of ways to choose every
 * non-index case's infector among them. Adding the infectors rho_j to the
 * state with
 *   pi(I, rho) propto pi(I) / prod_{j != index} c_j
 *                 * prod_{j != index} 1{I_rho_j < I_j <= R_rho_j}
 * leaves pi(I) as the marginal of the times, and given the times the
 * infectors are independent, each uniform on the infectives at I_j
 * (start() draws them so, in one pass over the events). Under pi(I, rho)
 * the other infections enter a move of case c only through the validity
 * of c's own infector and of c's infectees, so a move costs O(log n): the
 * pressure changes by integrals of counts kept in a tree (ranked_times.h).
 *
 * A move of case c from a to t: t = R_c - a fresh period, and a new
 * infector drawn uniformly from the n(t) infectives at t other than c.
 * The period's density cancels against the period term, and the infector
 * draws give the ratio n(t) / n(a), so with beta integrated out
 * (beta_marginal.h) the move is accepted with probability
 *   min(1, n(t) / n(a) * ((b + P) / (b + P'))^(a + n - 1)),
 * when every infectee j of c still has t < I_j (else rejected). The index
 * case, the earliest, has no infector; moving it (or moving a case before
 * it) changes which case is first:
 *   - a non-index case moved before the index case kappa becomes the
 *     index and kappa's infector, when I_kappa <= R_c; ratio 1 / n(a);
 *   - the index case moved after the second earliest case, which it must
 *     have infected, hands the first place to it and gets an infector;
 *     ratio n(t); its other infectees must stay after t;
 *   - the index case moved, staying first: ratio 1.
 * The first two are each other's reverse, with the same proposal of the
 * periods and the infector forced (the only earlier case) one way and
 * drawn uniformly the other way, so each pair of moves is reversible.
 *
 * Invariants between moves: the tree holds every case's infection time;
 * infector_[j] is -1 for the index case, the earliest, and otherwise a
 * case infective at I_j; the infectee lists hold the reverse relation;
 * pressure_ is the pressure of the current times up to rounding.
 */
#ifndef CONTAGIUM_LABELLED_INFECTOR_MOVES_H
#define CONTAGIUM_LABELLED_INFECTOR_MOVES_H

#include <utility>
#include <vector>

#include "beta_marginal.h"
#include "infector_links.h"
#include "random_source.h"
#include "ranked_times.h"
#include "sir_event_index.h"
#include "static_times.h"

namespace contagium {
namespace labelled {

/* What moving one infection would change. */
struct InfectorMoveEffect {
    bool feasible;
    int moved_case;
    double time;             /* the new infection time */
    double pressure_change;
    int old_choices;         /* n(a), 0 for the index case */
    int new_choices;         /* n(t), 0 when the case is (or becomes) first */
    int adopted;             /* the old index case, now the moved case's
                              * infectee, or -1 */
    int released;            /* the case that becomes the index, or -1 */
    /* log n(t) - log n(a), log 0 read as 0 */
    double log_choice_ratio() const;
};

class InfectorMoves {
public:
    /* removals[j]: case j's removal time; population N >= n. */
    InfectorMoves(const std::vector<double> &removals, double population);

    /* Takes the times of a possible history, from the index, and draws
     * every infector from its conditional given them. */
    void start(const SirEventIndex &index, RandomSource &random);

    /* The effect of moving case c's infection to t, without moving. */
    InfectorMoveEffect evaluate(int c, double t) const;
    /* Moves as evaluated (a feasible effect), drawing the new infector. */
    void apply(const InfectorMoveEffect &effect, RandomSource &random);
    /* Evaluates and accepts with beta integrated out; true when moved. */
    bool move(int c, double t, const BetaMarginal &beta,
              RandomSource &random);

    int cases() const { return static_cast<int>(removal_.size()); }
    double infection_time(int c) const { return tree_.time_of(c); }
    int infector(int c) const { return links_.infector(c); }
    int index_case() const { return index_case_; }
    double pressure() const { return pressure_; }
    /* The (time, case) pairs in time order, for SirEventIndex. */
    std::vector<std::pair<double, int>> order() const {
        return tree_.in_order();
    }

private:
    /* A case drawn uniformly from the `count` cases infective at t, c
     * (whose infection is at t) excluded. */
    int draw_infective(int c, double t, int count,
                       RandomSource &random) const;

    std::vector<double> removal_;  /* by case */
    StaticTimes removals_;
    std::vector<int> by_removal_;  /* cases in removal order */
    double population_;
    RankedTimes tree_;
    InfectorLinks links_;
    int index_case_;
    double pressure_;
    mutable std::vector<int> scratch_;
};

}  // namespace labelled
}  // namespace contagium

#endif
