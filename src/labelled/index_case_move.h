/*
 * A move that can change which case is the index case. The moves of
 * single cases cannot: the index case can only give up its place to a
 * case infected before it, and no case can be infected before the index
 * case unless it becomes the index case itself, which leaves the old one
 * needing an infector at the same time. A chain started with a late case
 * as index case (on Hagelloch, one removed on day 19.5 instead of the
 * first) then stays there for tens of thousands of sweeps.
 *
 * The move (SEIR; the SIR engine hands the first place over in its moves
 * with infectors) takes the current index case a and a partner b, chosen with
 * chance w_b / (W - w_a), where w_c = 1 / (rank of case c's removal) and
 * W their sum (early cases are the likely index cases), and draws both
 * cases' periods afresh from their current distributions, as the moves of
 * one case do: those densities cancel the cases' own period terms. The
 * reverse move must choose the same pair: it exists when the proposed
 * index case is a (the same choice, ratio 1) or b (chance w_a / (W - w_b)
 * for the reverse against w_b / (W - w_a) forward); a proposal whose
 * index case is a third case is rejected. The acceptance ratio is then
 * that of the counts and, beta integrated out, of the pressure, times the
 * ratio of the choices.
 */
#ifndef CONTAGIUM_LABELLED_INDEX_CASE_MOVE_H
#define CONTAGIUM_LABELLED_INDEX_CASE_MOVE_H

#include <vector>

#include "random_source.h"

namespace contagium {
namespace labelled {

class IndexCaseChoice {
public:
    explicit IndexCaseChoice(const std::vector<double> &removals);

    /* The partner of index case a. */
    int partner(int a, RandomSource &random) const;
    /* log of the reverse choice's chance over the forward one's, for a
     * move from index case a with partner b to a history whose index case
     * is `proposed`; -infinity when no reverse move exists. */
    double log_ratio(int a, int b, int proposed) const;

    /* The case infected first (the lowest index among equal times). */
    static int index_case(const std::vector<double> &infections);

private:
    std::vector<double> weights_;
    double total_;
};

}  // namespace labelled
}  // namespace contagium

#endif
