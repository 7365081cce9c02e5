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
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "r_boundary.h"
#include "sir_event_index.h"

using namespace contagium::labelled;

namespace {

double relative(double a, double b)
{
    double scale = std::max(std::fabs(b), 1.0);
    return std::fabs(a - b) / scale;
}

}  // namespace

extern "C" SEXP labelledMovesCheck(SEXP infections, SEXP removals,
                                   SEXP population, SEXP batches, SEXP moves,
                                   SEXP scale)
{
    if (TYPEOF(removals) != REALSXP) Rf_error("'removals' must be double");
    const R_xlen_t n = XLENGTH(removals);
    check_real_vector(infections, "infections", n);
    check_real_vector(removals, "removals", n);
    check_real_vector(population, "population", 1);
    check_real_vector(scale, "scale", 1);
    int nb = Rf_asInteger(batches), nm = Rf_asInteger(moves);
    if (nb < 1 || nm < 1 || n < 2) Rf_error("bad batch sizes");
    SEXP out = PROTECT(Rf_allocMatrix(REALSXP, nb, 5));
    double *o = REAL(out);
    bool failed = false;
    GetRNGstate();
    try {
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        SirEventIndex index(inf, rem, REAL(population)[0]);
        for (int b = 0; b < nb; b++) {
            int applied = 0;
            for (int m = 0; m < nm; m++) {
                int c = (int) std::floor(unif_rand() * n);
                double t = rem[c] - exp_rand() * REAL(scale)[0];
                if (!(t < rem[c])) continue;
                SirMoveEffect effect = index.evaluate(c, t);
                if (!effect.feasible(index.terms().zero_counts)) continue;
                index.apply(effect);
                applied++;
            }
            std::vector<double> now = index.infection_times();
            SirTerms scratch = sir_terms_from_scratch(now, rem,
                                                      REAL(population)[0]);
            SirTerms running = index.terms();
            int worst_count = 0;
            for (R_xlen_t c = 0; c < n; c++) {
                int expected = 0;
                for (R_xlen_t j = 0; j < n; j++) {
                    expected += (now[j] < now[c]) - (rem[j] < now[c]);
                }
                worst_count = std::max(worst_count,
                                       std::abs(expected - index.count(c)));
            }
            o[b] = relative(running.pressure, scratch.pressure);
            o[b + nb] = relative(running.sum_log_counts,
                                 scratch.sum_log_counts);
            o[b + 2 * nb] = running.zero_counts - scratch.zero_counts;
            o[b + 3 * nb] = applied;
            o[b + 4 * nb] = worst_count;
        }
    } catch (...) {
        failed = true;
    }
    PutRNGstate();
    UNPROTECT(1);
    if (failed) Rf_error("the move check failed");
    return out;
}
