/*
 * .Call test hook: drives random SEIR case moves with infectors
 * (seir_infector_moves.h) and compares each with a from-scratch
 * evaluation.
 *
 * labelledSeirInfectorMovesCheck(infections, onsets, removals, population,
 *                                batches, moves, scale)
 *   a possible starting history, its infectors drawn; `batches` batches of
 *   `moves` moves, each of a random case: half of them both periods drawn
 *   afresh (onset = removal - D, infection = onset - L), half the latent
 *   period alone (onset kept), D and L exponential of mean `scale` (R's
 *   generator), every feasible one applied.
 * Returns a batches x 6 matrix: per batch the largest relative difference
 * of an evaluated pressure change from the from-scratch one, the largest
 * difference of an evaluated number of infectious cases (at the old or the
 * new infection) from a count over all cases, the number of infector
 * relations broken after the batch (an infector not infectious at the
 * infection, or the case without one not the earliest), the moves
 * applied, the relative difference of the running pressure from the
 * from-scratch one, and the number of applied moves whose reverse was
 * impossible or had another ratio than the inverse.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "move_check.h"
#include "seir_infector_moves.h"

using namespace contagium::labelled;


extern "C" SEXP labelledSeirInfectorMovesCheck(SEXP infections, SEXP onsets,
                                               SEXP removals, SEXP population,
                                               SEXP batches, SEXP moves,
                                               SEXP scale)
{
    const NamedTimes times[] = {{infections, "infections"},
                                {onsets, "onsets"}};
    const MoveCheckInput input = checked_move_check(times, removals,
                                                    population, scale,
                                                    batches, moves);
    const R_xlen_t n = input.cases;
    const MoveBatches sizes = input.batches;
    const int nb = sizes.count;
    SEXP out = PROTECT(Rf_allocMatrix(REALSXP, nb, 6));
    double *o = REAL(out);
    std::fill(o, o + 6 * static_cast<R_xlen_t>(nb), 0.0);
    bool failed = false;
    char message[200] = "";
    GetRNGstate();
    try {
        const double pop = REAL(population)[0];
        const double mean = REAL(scale)[0];
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        std::vector<double> ons(REAL(onsets), REAL(onsets) + n);
        SeirEventIndex index(inf, ons, rem, pop);
        RRandom random;
        SeirInfectorMoves mover(rem, pop);
        mover.start(index, random);
        std::vector<int> infector(n);
        for (int b = 0; b < nb; b++) {
            for (int m = 0; m < sizes.moves; m++) {
                const int c = random.index((int) n);
                const double onset = m % 2 == 0
                                         ? rem[c] - random.exponential() * mean
                                         : ons[c];
                const double infection = onset - random.exponential() * mean;
                const SeirInfectorEffect e =
                    mover.evaluate(c, infection, onset);
                if (!e.feasible) continue;
                std::vector<double> moved_inf = inf, moved_ons = ons;
                moved_inf[c] = infection;
                moved_ons[c] = onset;
                const double change =
                    seir_terms_from_scratch(moved_inf, moved_ons, rem, pop)
                        .pressure -
                    seir_terms_from_scratch(inf, ons, rem, pop).pressure;
                o[b] = std::max(o[b], relative_difference(
                                          e.pressure_change, change));
                int error = 0;
                if (e.new_choices > 0) {
                    error = std::abs(e.new_choices -
                                     infectious_at(moved_ons, rem, c,
                                                   infection));
                }
                if (e.old_choices > 0) {
                    error = std::max(error, std::abs(
                        e.old_choices - infectious_at(ons, rem, c, inf[c])));
                }
                o[b + nb] = std::max(o[b + nb], (double) error);
                mover.apply(e, random);
                /* The reverse move must be possible, with the opposite
                 * ratio. */
                const SeirInfectorEffect back =
                    mover.evaluate(c, inf[c], ons[c]);
                if (!back.feasible ||
                    std::fabs(back.log_choice_ratio() +
                              e.log_choice_ratio()) > 1e-12 ||
                    relative_difference(-back.pressure_change,
                                        e.pressure_change) > 1e-9) {
                    o[b + 5 * nb] += 1;
                }
                inf = moved_inf;
                ons = moved_ons;
                o[b + 3 * nb] += 1;
            }
            for (int j = 0; j < n; j++) infector[j] = mover.infector(j);
            o[b + 2 * nb] = broken_relations(inf, ons, rem, infector);
            o[b + 4 * nb] = relative_difference(
                mover.pressure(),
                seir_terms_from_scratch(inf, ons, rem, pop).pressure);
        }
    } catch (const std::exception &e) {
        failed = true;
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        failed = true;
    }
    PutRNGstate();
    UNPROTECT(1);
    if (failed) Rf_error("the SEIR infector move check failed: %s", message);
    return out;
}
