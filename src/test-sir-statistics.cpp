/* The statistics the SIR samplers carry between evaluations: after a move
 * of one infection, or a redraw of the first, the locally updated
 * statistics and score must be those of a full pass over the new history,
 * on histories with removals tied on whole days and moves that land on
 * them, in a small population and in one of 2e9. */
#include <testthat.h>

#include <cmath>
#include <vector>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "sir_statistics.h"
#include "test-helpers.h"

namespace {

struct History {
    std::vector<double> inf, rem;
};

/* Removal days are whole numbers, so many tie; each infection lies between
 * the previous infection and its own removal, now and then on a whole day
 * (a tie with a removal). */
History tied_history(int n)
{
    History h;
    h.rem = tied_removal_days(n);
    h.inf.assign(n, 0.0);
    h.inf[0] = -1 - exp_rand();
    for (int k = 1; k < n; k++) {
        double low = h.inf[k - 1], high = h.rem[k];
        double day = std::ceil(low);
        h.inf[k] = unif_rand() < 0.2 && day > low && day < high
                       ? day
                       : low + unif_rand() * (high - low);
    }
    return h;
}

bool same(const SirStatistics &local, const SirStatistics &full)
{
    static double SirStatistics::*const sums[] = {
        &SirStatistics::pressure, &SirStatistics::logCounts,
        &SirStatistics::periodSum, &SirStatistics::logPeriodSum,
        &SirStatistics::powerSum};
    static int SirStatistics::*const counts[] = {
        &SirStatistics::infectionTerms, &SirStatistics::closedForm,
        &SirStatistics::firstAlone};
    return same_statistics(local, full, sums, counts) &&
           (!full.firstAlone || local.secondTime == full.secondTime);
}

struct Case {
    PeriodFamily family;
    SirLikelihoodFn exact;
};

}  // namespace

context("SIR statistics carried between evaluations")
{
    test_that("local updates give the statistics of a full pass")
    {
        const Case cases[] = {
            {PERIODS_EXPONENTIAL, expLkhoodMH_SIR},
            {PERIODS_GAMMA, gammaLikelihood_SIR},
            {PERIODS_WEIBULL, weibullLikelihood_SIR},
        };
        /* A population of 2e9 puts S I far beyond the range of int. */
        const int populations[] = {60, 2000000000};
        for (const Case &c : cases) for (int s0 : populations) {
            seed_r(16);
            const int n = 40;
            History h = tied_history(n);
            std::vector<double> t(2 * n);
            std::vector<int> codes(2 * n), S(2 * n + 1), I(2 * n + 1);
            SirScratch scratch = {t.data(), codes.data(), S.data(),
                                  I.data()};
            SirModel model = {c.family, c.exact, 1};
            double par[3] = {0.6 / s0, 0.5, 1.7};
            SirStatistics current, local, full;
            sir_evaluate(&model, par, h.inf.data(), h.rem.data(), s0, n,
                         &scratch, &current);
            int localSteps = 0, agree = 1;
            for (int step = 0; step < 1000; step++) {
                int k = 1 + (int) (unif_rand() * (n - 1));
                double low = h.inf[k - 1];
                double high = k == n - 1 ? h.rem[k]
                                         : std::fmin(h.inf[k + 1], h.rem[k]);
                std::vector<double> moved = h.inf;
                moved[k] = low + unif_rand() * (high - low);
                double day = std::floor(moved[k]);
                if (unif_rand() < 0.1 && day > low) moved[k] = day;
                double lLocal = sir_evaluate_move(
                    &model, par, moved.data(), h.rem.data(), s0, n, &scratch,
                    &current, k, h.inf[k], &local);
                double lFull = sir_evaluate(&model, par, moved.data(),
                                            h.rem.data(), s0, n, &scratch,
                                            &full);
                agree = agree && same(local, full) && close(lLocal, lFull);
                if (local.localMoves > 0) localSteps++;
                if (unif_rand() < 0.7) {
                    h.inf = moved;
                    current = local;
                }

                double before = h.inf[0];
                double next = std::fmin(h.inf[1], h.rem[0]);
                h.inf[0] = next - 0.5 * exp_rand();
                sir_first_moved(&model, before, h.inf.data(), h.rem.data(),
                                s0, n, &scratch, &current);
                sir_collect(&model, par[2], h.inf.data(), h.rem.data(), s0,
                            n, &scratch, &full);
                agree = agree && same(current, full);
            }
            expect_true(agree);
            /* The local paths were taken, not only the full passes. */
            expect_true(localSteps > 300);
        }
        PutRNGstate();
    }
}
