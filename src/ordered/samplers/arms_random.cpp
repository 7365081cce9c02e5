/*
 * A linear congruential generator with 15-bit output, the one long used
 * in portable C libraries: state = state * 1103515245 + 12345 (mod 2^32),
 * and k = bits 16 to 30 of the new state. It is the package's own so that no
 * other code of the process moves it and so that a fresh R session always
 * starts from the same state (1).
 */
#include <R.h>
#include <Rinternals.h>

#include "arms_random.h"
#include "arms_routines.h"

static uint32_t armsState = ARMS_RANDOM_START;

int arms_random_next(void)
{
    armsState = armsState * 1103515245u + 12345u;
    return (int) ((armsState / 65536u) % 32768u);
}

double arms_uniform(void)
{
    /* (k + 0.5) / 32768, written as a product by the exact 2^-15. */
    return ((double) arms_random_next() + 0.5) * 3.0517578125e-05;
}

void arms_random_seed(uint32_t seed)
{
    armsState = seed;
}

/* .Call form for arms_seed(); the R side has checked that seed is a single
 * whole number in R's integer range. Negative seeds wrap modulo 2^32. */
extern "C" SEXP arms_seed_set(SEXP seed)
{
    if (TYPEOF(seed) != INTSXP || LENGTH(seed) != 1 ||
        INTEGER(seed)[0] == NA_INTEGER)
        Rf_error("seed must be a single integer");
    arms_random_seed((uint32_t) INTEGER(seed)[0]);
    return R_NilValue;
}
