/*
 * .Call test hook: drives random infection-time moves through the event
 * index and compares its running terms with a from-scratch evaluation.
 *
 * labelledMovesCheck(infections, removals, population, batches, moves, scale)
 *   a possible starting history; `batches` batches of `moves` moves, each
 *   moving a random case to its removal time minus an exponential period of
 *   mean `scale` (R's generator), applied when the result is possible.
 * Returns a batches x 5 matrix: per batch the largest relative differences
 * of the pressure and of the sum of log counts from the from-scratch
 * values, the difference in zero counts, the number of moves applied, and
 * the largest difference between a kept count and its from-scratch value.
 */
#include <cmath>
#include <exception>
#include <vector>

#include "move_check.h"
#include "sir_event_index.h"

using namespace contagium::labelled;

extern "C" SEXP labelledMovesCheck(SEXP infections, SEXP removals,
                                   SEXP population, SEXP batches, SEXP moves,
                                   SEXP scale)
{
    const NamedTimes times[] = {{infections, "infections"}};
    const MoveCheckInput input = checked_move_check(times, removals,
                                                    population, scale,
                                                    batches, moves);
    const R_xlen_t n = input.cases;
    const MoveBatches sizes = input.batches;
    const int nb = sizes.count;
    SEXP out = PROTECT(Rf_allocMatrix(REALSXP, nb, 5));
    double *o = REAL(out);
    bool failed = false;
    GetRNGstate();
    try {
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        SirEventIndex index(inf, rem, REAL(population)[0]);
        RRandom random;
        for (int b = 0; b < nb; b++) {
            int applied = 0;
            for (int m = 0; m < sizes.moves; m++) {
                int c = random.index((int) n);
                double t = rem[c] - random.exponential() * REAL(scale)[0];
                if (!(t < rem[c])) continue;
                SirMoveEffect effect = index.evaluate(c, t);
                if (!effect.feasible(index.terms().zero_counts)) continue;
                index.apply(effect);
                applied++;
            }
            std::vector<double> now = index.infection_times();
            SirTerms scratch = sir_terms_from_scratch(now, rem,
                                                      REAL(population)[0]);
            write_check_row(o, nb, b, index.terms(), scratch, applied,
                            largest_count_error(index, now, now, rem));
        }
    } catch (...) {
        failed = true;
    }
    PutRNGstate();
    UNPROTECT(1);
    if (failed) Rf_error("the move check failed");
    return out;
}
