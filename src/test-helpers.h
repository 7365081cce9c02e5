/* Shared by the Catch unit tests: seeding R's generator from C++. */
#ifndef CONTAGIUM_TEST_HELPERS_H
#define CONTAGIUM_TEST_HELPERS_H

#include <R.h>
#include <Rinternals.h>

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

#endif
