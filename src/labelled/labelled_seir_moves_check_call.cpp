/*
 * .Call test hook: drives random infection, onset and joint moves through
 * the SEIR event index and compares its running terms with a from-scratch
 * evaluation.
 *
 * labelledMovesCheckSEIR(infections, onsets, removals, population,
 *                        batches, moves, scale)
 *   a possible starting history; `batches` batches of `moves` moves. Each
 *   move picks a case at random and, with equal chances, moves its
 *   infection (onset minus an exponential latent period of mean `scale`),
 *   its onset (removal minus an exponential period, kept after the
 *   infection) or both the way the sampler's joint move does, keeping the
 *   result when it is a possible history and undoing it otherwise (R's
 *   generator).
 * Returns a batches x 5 matrix: per batch the largest relative differences
 * of the pressure and of the sum of log counts from the from-scratch
 * values, the difference in zero counts, the number of moves kept, and the
 * largest difference between a kept count and its from-scratch value.
 */
#include <cmath>
#include <exception>
#include <vector>

#include "move_check.h"
#include "seir_event_index.h"

using namespace contagium::labelled;

namespace {

/* One random move of case c; true when kept. */
bool random_move(SeirEventIndex &index, int c, double scale,
                 RandomSource &random)
{
    const double removal = index.removal_time(c);
    const double infection = index.infection_time(c);
    const double onset = index.onset_time(c);
    const double kind = random.uniform();
    if (kind < 1.0 / 3) {
        SeirMoveEffect e = index.evaluate_infection(c, onset - random.exponential() * scale);
        if (!index.feasible_after(e)) return false;
        index.apply(e);
        return true;
    }
    const double new_onset = removal - random.exponential() * scale;
    if (!(new_onset < removal)) return false;
    if (kind < 2.0 / 3) {
        if (!(new_onset > infection)) return false;
        SeirMoveEffect e = index.evaluate_onset(c, new_onset);
        if (!index.feasible_after(e)) return false;
        index.apply(e);
        return true;
    }
    const double new_infection = new_onset - random.exponential() * scale;
    const bool onset_first = new_onset > infection;
    index.apply(onset_first ? index.evaluate_onset(c, new_onset)
                            : index.evaluate_infection(c, new_infection));
    SeirMoveEffect second = onset_first
                                ? index.evaluate_infection(c, new_infection)
                                : index.evaluate_onset(c, new_onset);
    if (index.feasible_after(second)) {
        index.apply(second);
        return true;
    }
    index.apply(onset_first ? index.evaluate_onset(c, onset)
                            : index.evaluate_infection(c, infection));
    return false;
}

}  // namespace

extern "C" SEXP labelledMovesCheckSEIR(SEXP infections, SEXP onsets,
                                       SEXP removals, SEXP population,
                                       SEXP batches, SEXP moves, SEXP scale)
{
    const NamedTimes times[] = {{infections, "infections"},
                                {onsets, "onsets"}};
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
        std::vector<double> ons(REAL(onsets), REAL(onsets) + n);
        SeirEventIndex index(inf, ons, rem, REAL(population)[0]);
        RRandom random;
        for (int b = 0; b < nb; b++) {
            int kept = 0;
            for (int m = 0; m < sizes.moves; m++) {
                const int c = random.index((int) n);
                if (random_move(index, c, REAL(scale)[0], random)) kept++;
            }
            const std::vector<double> i_now = index.infection_times();
            const std::vector<double> m_now = index.onset_times();
            SeirTerms scratch = seir_terms_from_scratch(i_now, m_now, rem,
                                                        REAL(population)[0]);
            write_check_row(o, nb, b, index.terms(), scratch, kept,
                            largest_count_error(index, i_now, m_now, rem));
        }
    } catch (...) {
        failed = true;
    }
    PutRNGstate();
    UNPROTECT(1);
    if (failed) Rf_error("the move check failed");
    return out;
}
