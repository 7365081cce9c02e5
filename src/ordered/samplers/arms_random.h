/*
 * The package's own uniform generator for adaptive rejection Metropolis
 * sampling. It is separate from R's generator, so set.seed() does not fix
 * it; arms_seed() on the R side does.
 */
#ifndef CONTAGIUM_ARMS_RANDOM_H
#define CONTAGIUM_ARMS_RANDOM_H

#include <stdint.h>

/* The state when the library is loaded, so a fresh session reproduces. */
#define ARMS_RANDOM_START 1u

/* Next integer k, uniform on 0 to 32767. */
int arms_random_next(void);

/* U = (k + 0.5) / 32768 for the next k: never 0 or 1. */
double arms_uniform(void);

void arms_random_seed(uint32_t seed);

#endif
