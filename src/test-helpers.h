/* Shared by the Catch unit tests: seeding R's generator from C++, the check
 * of the routines registered for other packages, and the tied removal days
 * of the statistics tests and their comparison of carried statistics with
 * those of a full pass. */
#ifndef CONTAGIUM_TEST_HELPERS_H
#define CONTAGIUM_TEST_HELPERS_H

#include <cmath>
#include <cstddef>
#include <vector>

#include <R.h>
#include <Rinternals.h>

#include "contagium.h"

/* set.seed(seed), then fetch the state so unif_rand() follows it. Calling
 * it again with the same seed replays the same stream. */
static inline void seed_r(int seed)
{
    SEXP call = PROTECT(Rf_lang2(Rf_install("set.seed"),
                                 Rf_ScalarInteger(seed)));
    Rf_eval(call, R_GlobalEnv);
    UNPROTECT(1);
    GetRNGstate();
}

/* A routine registered for other packages, under its own name. */
struct Callable {
    const char *name;
    DL_FUNC routine;
};
#define CALLABLE(routine) {#routine, (DL_FUNC) (void (*)(void)) routine}

/* n removal days from day 0, whole numbers so that many tie. */
static inline std::vector<double> tied_removal_days(int n)
{
    std::vector<double> rem(n, 0.0);
    for (int k = 1; k < n; k++)
        rem[k] = rem[k - 1] + std::floor(2 * exp_rand());
    return rem;
}

/* Equal to rounding: what a local update and a full pass may differ by. */
static inline bool close(double x, double y)
{
    return std::fabs(x - y) <= 1e-9 * std::fabs(y) + 1e-9;
}

/* Whether the members named in `sums` of two statistics agree to rounding
 * and those in `counts` exactly. */
template <typename Statistics, typename Count, std::size_t nSums,
          std::size_t nCounts>
bool same_statistics(const Statistics &local, const Statistics &full,
                     double Statistics::*const (&sums)[nSums],
                     Count Statistics::*const (&counts)[nCounts])
{
    for (auto member : sums)
        if (!close(local.*member, full.*member)) return false;
    for (auto member : counts)
        if (local.*member != full.*member) return false;
    return true;
}

#endif
