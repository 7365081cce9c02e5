/*
 * What the .Call hooks that check an event index against a from-scratch
 * evaluation share: their batch sizes, the comparisons, and the row of the
 * result each batch fills.
 */
#ifndef CONTAGIUM_LABELLED_MOVE_CHECK_H
#define CONTAGIUM_LABELLED_MOVE_CHECK_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "r_boundary.h"
#include "sir_terms.h"

namespace contagium {
namespace labelled {

struct MoveBatches {
    int count;  /* batches, one result row each */
    int moves;  /* random moves per batch */
};

/* The batch sizes, or an R error; a check needs at least two cases. */
inline MoveBatches checked_batches(SEXP batches, SEXP moves, R_xlen_t cases)
{
    MoveBatches sizes{Rf_asInteger(batches), Rf_asInteger(moves)};
    if (sizes.count < 1 || sizes.moves < 1 || cases < 2) {
        Rf_error("bad batch sizes");
    }
    return sizes;
}

/* What every move check takes, checked: a possible history (see
 * checked_history()), the scale of the moves and the batch sizes. */
struct MoveCheckInput {
    R_xlen_t cases;
    MoveBatches batches;
};

template <std::size_t kinds>
MoveCheckInput checked_move_check(const NamedTimes (&times)[kinds],
                                  SEXP removals, SEXP population, SEXP scale,
                                  SEXP batches, SEXP moves)
{
    const R_xlen_t n = checked_history(times, removals, population);
    check_real_vector(scale, "scale", 1);
    return MoveCheckInput{n, checked_batches(batches, moves, n)};
}

/* |a - b| relative to b, or absolute when |b| < 1. */
inline double relative_difference(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(b), 1.0);
}

/* The largest difference between the count the index keeps for a case and
 * the count from scratch: the cases infectious (from `infectious_from`
 * until their removal) just before the case's infection. */
template <class Index>
int largest_count_error(const Index &index,
                        const std::vector<double> &infections,
                        const std::vector<double> &infectious_from,
                        const std::vector<double> &removals)
{
    const std::size_t n = infections.size();
    int worst = 0;
    for (std::size_t c = 0; c < n; c++) {
        int expected = 0;
        for (std::size_t j = 0; j < n; j++) {
            expected += (infectious_from[j] < infections[c]) -
                        (removals[j] < infections[c]);
        }
        worst = std::max(worst, std::abs(expected - index.count((int) c)));
    }
    return worst;
}

/* Cases other than c infectious at t: from `infectious_from` (the
 * infection in SIR, the onset in SEIR) strictly before t until their
 * removal, not before t. */
inline int infectious_at(const std::vector<double> &infectious_from,
                         const std::vector<double> &removals, int c, double t)
{
    int count = 0;
    for (std::size_t j = 0; j < removals.size(); j++) {
        if ((int) j != c && infectious_from[j] < t && !(removals[j] < t)) {
            count++;
        }
    }
    return count;
}

/* Relations broken by the given infectors (-1: none) and times: an
 * infector not infectious at its infectee's infection, or the case
 * without one not alone the earliest. */
inline int broken_relations(const std::vector<double> &infections,
                            const std::vector<double> &infectious_from,
                            const std::vector<double> &removals,
                            const std::vector<int> &infector)
{
    const double first =
        *std::min_element(infections.begin(), infections.end());
    int broken = 0;
    for (std::size_t j = 0; j < infections.size(); j++) {
        const int k = infector[j];
        if (k < 0) {
            broken += infections[j] != first;
            broken += std::count(infections.begin(), infections.end(),
                                 first) != 1;
        } else {
            broken += !(infectious_from[k] < infections[j] &&
                        !(removals[k] < infections[j]));
        }
    }
    return broken;
}

/* Row `row` of the batches x 5 result: the relative differences of the
 * pressure and of the sum of log counts, the difference in zero counts,
 * the number of moves kept, and the largest count error. */
inline void write_check_row(double *out, int rows, int row,
                            const SirTerms &running, const SirTerms &scratch,
                            int kept, int count_error)
{
    out[row] = relative_difference(running.pressure, scratch.pressure);
    out[row + rows] = relative_difference(running.sum_log_counts,
                                          scratch.sum_log_counts);
    out[row + 2 * rows] = running.zero_counts - scratch.zero_counts;
    out[row + 3 * rows] = kept;
    out[row + 4 * rows] = count_error;
}

}  // namespace labelled
}  // namespace contagium

#endif
