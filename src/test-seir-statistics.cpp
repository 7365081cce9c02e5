/* The statistics the SEIR samplers carry between evaluations: the score
 * from them must be the value of the likelihood routine itself, and after
 * a redraw of the first case's two times the locally updated statistics
 * those of a full pass, in a small population and in one of 2e9, where
 * S I is far beyond the range of int. */
#include <testthat.h>

#include <cmath>
#include <vector>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "seir_statistics.h"
#include "test-helpers.h"

namespace {

struct History {
    std::vector<double> inf, lat, rem;
};

/* Removals on whole days from 0 (many tie), latency ends ascending, each
 * before its own removal; latent periods of length m. */
History seir_history(int n, double m)
{
    History h;
    h.rem = tied_removal_days(n);
    h.lat.assign(n, 0.0);
    h.inf.assign(n, 0.0);
    h.lat[0] = -0.5 - exp_rand();
    for (int k = 1; k < n; k++) {
        double low = h.lat[k - 1], high = h.rem[k];
        h.lat[k] = low + unif_rand() * (high - low);
    }
    for (int k = 0; k < n; k++) h.inf[k] = h.lat[k] - m;
    return h;
}

bool same(const SeirStatistics &local, const SeirStatistics &full)
{
    static double SeirStatistics::*const sums[] = {
        &SeirStatistics::pressure, &SeirStatistics::logCounts,
        &SeirStatistics::latentSum, &SeirStatistics::infectiousSum,
        &SeirStatistics::logInfectiousSum, &SeirStatistics::powerSum};
    static int SeirStatistics::*const counts[] = {
        &SeirStatistics::infectionTerms, &SeirStatistics::closedForm};
    return same_statistics(local, full, sums, counts);
}

struct Case {
    SeirModel model;
    int parameters;  /* 3: (beta, delta, gamma); 4: with a shape */
};

/* The routine's own value and pressure for the history. */
double exact(const SeirModel &model, double *par, History &h, int s0,
             SeirScratch &scratch, double *pressure)
{
    int n = (int) h.rem.size();
    double l, first, second;
    if (model.exact3)
        model.exact3(par, h.inf.data(), h.lat.data(), h.rem.data(), &s0, &n,
                     &n, pressure, &first, &second, &l, scratch.times,
                     scratch.codes, scratch.susceptible, scratch.exposed,
                     scratch.infective);
    else
        model.exact2(par, h.inf.data(), h.lat.data(), h.rem.data(), &s0, &n,
                     &n, pressure, &first, &l, scratch.times, scratch.codes,
                     scratch.susceptible, scratch.exposed, scratch.infective);
    return l;
}

}  // namespace

context("SEIR statistics carried between evaluations")
{
    test_that("scores and first-case updates match full evaluations")
    {
        const Case cases[] = {
            {{SEIR_EXPONENTIAL, 1, expLkhoodMH_SEIR, NULL}, 3},
            {{SEIR_EXPONENTIAL, 0, NULL, expLkhoodMH_fSEIR}, 3},
            {{SEIR_EXPONENTIAL, 1, NULL, expLkhoodMH_vSEIR}, 3},
            {{SEIR_GAMMA, 0, NULL, gammaLikelihood_fSEIR}, 4},
            {{SEIR_WEIBULL, 0, NULL, weibullLikelihood_fSEIR}, 4},
        };
        const int populations[] = {60, 2000000000};
        const double m = 0.7;
        for (const Case &c : cases) for (int s0 : populations) {
            seed_r(16);
            const int n = 30;
            History h = seir_history(n, m);
            std::vector<double> t(3 * n);
            std::vector<int> codes(3 * n), S(3 * n + 1), E(3 * n + 1),
                I(3 * n + 1);
            SeirScratch scratch = {t.data(), codes.data(), S.data(),
                                   E.data(), I.data()};
            double par[4] = {0.6 / s0, 1 / m, 0.5, 1.7};
            if (c.parameters == 3) par[3] = NAN;
            SeirStatistics current, full;
            double pressure;
            double l = seir_evaluate(&c.model, par, h.inf.data(),
                                     h.lat.data(), h.rem.data(), s0, n,
                                     &scratch, &current);
            double lExact = exact(c.model, par, h, s0, scratch, &pressure);
            int agree = current.closedForm && close(l, lExact) &&
                        close(current.pressure, pressure);
            int localSteps = 0;
            for (int step = 0; step < 200; step++) {
                double oldInf = h.inf[0], oldLat = h.lat[0];
                double next = std::fmin(h.inf[1], h.rem[0]);
                h.lat[0] = next - 0.5 * exp_rand();
                h.inf[0] = h.lat[0] - m;
                seir_first_moved(&c.model, oldInf, oldLat, h.inf.data(),
                                 h.lat.data(), h.rem.data(), s0, n, &scratch,
                                 &current);
                if (current.localMoves > 0) localSteps++;
                /* New rates: the carried statistics score the history. */
                par[0] = (0.3 + unif_rand()) / s0;
                par[2] = 0.2 + unif_rand();
                l = seir_score(&c.model, par, h.inf.data(), h.lat.data(),
                               h.rem.data(), s0, n, &scratch, &current);
                lExact = exact(c.model, par, h, s0, scratch, &pressure);
                seir_collect(&c.model, par[3], h.inf.data(), h.lat.data(),
                             h.rem.data(), s0, n, &scratch, &full);
                agree = agree && same(current, full) && close(l, lExact) &&
                        close(current.pressure, pressure);
            }
            expect_true(agree);
            /* The local path was taken, not only the full passes. */
            expect_true(localSteps > 100);
        }
        PutRNGstate();
    }
}
