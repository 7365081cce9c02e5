/*
 * Moves of one SEIR case's infection and onset at a time whose cost does
 * not grow with how far they move: each case's infector is recorded beside
 * the times, as in SIR (infector_moves.h), so that a move changes the
 * likelihood only through the moved case.
 *
 * The product over infections of c_j, the number of cases infectious just
 * before I_j (onset strictly before, removal not), is the number of ways
 * to choose every non-index case's infector among them. With the
 * infectors rho_j added to the state,
 *   pi(I, M, rho) propto pi(I, M) / prod_{j != index} c_j
 *                   * prod_{j != index} 1{M_rho_j < I_j <= R_rho_j},
 * pi(I, M) stays the marginal of the times, and given the times the
 * infectors are independent and uniform on the cases infectious at I_j
 * (start() draws them so, in one pass over the events). The counts then
 * leave the density, and a move of case c touches the others only through
 * the validity of c's own infector and of c's infectees.
 *
 * A move of case c from (I, M) to (I', M'), I' < M' < R_c, with the new
 * infector drawn uniformly from the n(I') cases other than c infectious
 * at I': the proposal's period densities cancel the period terms (the
 * caller draws the periods from their distributions, or keeps the onset
 * and draws the latent period), and with beta integrated out
 * (beta_marginal.h) the move is accepted with probability
 *   min(1, n(I') / n(I) * ((b + P) / (b + P'))^(a + n - 1)),
 * when every infectee j of c still has M' < I_j (else rejected). The
 * index case kappa, the earliest, has no infector; a move that changes
 * which case is first:
 *   - a non-index case moved before I_kappa becomes the index and
 *     kappa's infector, when M' < I_kappa <= R_c; ratio 1 / n(I);
 *   - the index case moved after the second earliest case, which it must
 *     have infected, hands the first place to it and gets an infector;
 *     ratio n(I'); its other infectees must stay after M';
 *   - the index case moved, staying first: ratio 1.
 * The first two are each other's reverse, the infector forced one way
 * and drawn uniformly the other way.
 *
 * The pressure splits into what does not involve c and c's two terms: with
 * S_o and Inf_o the susceptibles (of N - 1) and infectives without c,
 *   P = P_o + integral_{-inf}^{I_c} Inf_o + integral_{M_c}^{R_c} S_o,
 * so P' - P = integral_I^I' Inf_o + integral_M'^M S_o, each from prefix
 * integrals of counts kept in bucketed Fenwick trees (bucketed_times.h),
 * corrected for c's own times.
 *
 * Invariants between moves: the two sets of times hold every case's infection and
 * onset; infector_[j] is -1 for the index case, the earliest, and
 * otherwise a case infectious at I_j; the infectee lists hold the reverse
 * relation; pressure_ is the pressure of the current times up to
 * rounding.
 */
#ifndef CONTAGIUM_LABELLED_SEIR_INFECTOR_MOVES_H
#define CONTAGIUM_LABELLED_SEIR_INFECTOR_MOVES_H

#include <utility>
#include <vector>

#include "beta_marginal.h"
#include "infector_links.h"
#include "random_source.h"
#include "bucketed_times.h"
#include "seir_event_index.h"
#include "static_times.h"

namespace contagium {
namespace labelled {

/* What moving one case's infection and onset would change. */
struct SeirInfectorEffect {
    bool feasible;
    int moved_case;
    double infection;        /* the new times */
    double onset;
    double pressure_change;
    int old_choices;         /* n(I), 0 for the index case */
    int new_choices;         /* n(I'), 0 when the case is (or becomes) first */
    int adopted;             /* the old index case, now the moved case's
                              * infectee, or -1 */
    int released;            /* the case that becomes the index, or -1 */
    /* log n(I') - log n(I), log 0 read as 0 */
    double log_choice_ratio() const;
};

class SeirInfectorMoves {
public:
    /* removals[j]: case j's removal time; population N >= n. */
    SeirInfectorMoves(const std::vector<double> &removals, double population);

    /* Takes the times of a possible history, from the index, and draws
     * every infector from its conditional given them. */
    void start(const SeirEventIndex &index, RandomSource &random);

    /* The effect of moving case c to infection I' and onset M', without
     * moving. */
    SeirInfectorEffect evaluate(int c, double infection, double onset) const;
    /* Moves as evaluated (a feasible effect), drawing the new infector. */
    void apply(const SeirInfectorEffect &effect, RandomSource &random);
    /* Evaluates and accepts with beta integrated out; true when moved. */
    bool move(int c, double infection, double onset, const BetaMarginal &beta,
              RandomSource &random);

    int cases() const { return static_cast<int>(removal_.size()); }
    double infection_time(int c) const { return infections_.time_of(c); }
    double onset_time(int c) const { return onsets_.time_of(c); }
    int infector(int c) const { return links_.infector(c); }
    int index_case() const { return index_case_; }
    double pressure() const { return pressure_; }
    /* The (time, case) pairs in time order, for SeirEventIndex. */
    std::vector<std::pair<double, int>> infection_order() const {
        return infections_.in_order();
    }
    std::vector<std::pair<double, int>> onset_order() const {
        return onsets_.in_order();
    }

private:
    /* A case drawn uniformly from the `count` cases infectious at t, c
     * (infected at t) excluded. */
    int draw_infectious(int c, double t, int count,
                        RandomSource &random) const;

    std::vector<double> removal_;  /* by case */
    StaticTimes removals_;
    /* The cases in removal order with their onsets, so that a try of the
     * infector draw reads one place. */
    struct RemovalSlot {
        double onset;
        int c;
    };
    std::vector<RemovalSlot> by_removal_;
    std::vector<int> removal_rank_;  /* by case: its place in by_removal_ */
    double population_;
    BucketedTimes infections_;
    BucketedTimes onsets_;
    InfectorLinks links_;
    int index_case_;
    double pressure_;
    mutable std::vector<int> scratch_;
};

}  // namespace labelled
}  // namespace contagium

#endif
