/*
 * Internal pieces of the truncated gamma draws: the mixture component pick
 * shared by gamma_right and gamma_left_mix, the integer-shape draw behind
 * gamma_left, and the .Call test hooks that reach the plain inversion draws
 * from R (internal; not part of the public interface).
 */
#ifndef CONTAGIUM_TRUNCATED_INTERNAL_H
#define CONTAGIUM_TRUNCATED_INTERNAL_H

#include <Rinternals.h>

/* Mixtures with more components than this are not tabulated: the draw falls
 * back to inversion of the truncated distribution function. */
#define MIXTURE_COMPONENT_LIMIT 100000

/* Turns the log weights logWeight[first .. last] into the normalised
 * cumulative table cumulative[first .. last], which ends at exactly 1. */
void mixture_table(const double *logWeight, double *cumulative, int first,
                   int last);

/* Picks a component with one uniform V: the smallest i with
 * V <= cumulative[i]. */
int draw_mixture_component(const double *cumulative, int first, int last);

/* A draw >= 1 with density proportional to y^(A - 1) exp(-B y), for a whole
 * number A >= 1 and a rate B > 0. */
double gamma_left_mix(double A, double B);

/* One draw on [1, inf) (upper = 1) or (0, 1] (upper = 0) from the gamma
 * distribution with shape a and rate rate restricted there, by inversion on
 * the log scale, with one uniform. */
double truncated_gamma_inversion(double a, double rate, int upper);

/* log(pa + u (pb - pa)) from log pa and log pb, anchored at the larger of
 * the two so that neither end's accuracy is lost. */
double log_between(double logPa, double logPb, double u);

extern "C" {
/* Test hooks: n draws of trexponential / trgamma, holding the RNG state. */
SEXP trexponentialDraws(SEXP n, SEXP a, SEXP b, SEXP rate);
SEXP trgammaDraws(SEXP n, SEXP a, SEXP b, SEXP shape, SEXP rate);
}

#endif
