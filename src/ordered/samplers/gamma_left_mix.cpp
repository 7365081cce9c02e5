/*
 * gamma_left_mix: a draw y >= 1 with density proportional to
 * y^(m-1) exp(-B y), m a whole number, B a rate. With y = 1 + g,
 * (1 + g)^(m-1) = sum_i C(m-1, i) g^i, so y - 1 is a mixture of
 * Gamma(i + 1, rate B) variates, i = 0 .. m-1, with weights proportional to
 * (m-1)! / (m-1-i)! / B^(i+1): w[i] = w[i-1] (m - i) / B.
 */
#include <math.h>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "truncated_internal.h"

double gamma_left_mix(double A, double B)
{
    int m = (int) A;
    SEXP weights = Rf_protect(Rf_allocVector(REALSXP, m));
    SEXP cumulative = Rf_protect(Rf_allocVector(REALSXP, m));
    double *lw = REAL(weights), *c = REAL(cumulative);
    double logRate = log(B);
    lw[0] = 0.0;
    for (int i = 1; i < m; i++) lw[i] = lw[i - 1] + log(A - i) - logRate;
    mixture_table(lw, c, 0, m - 1);
    int j = draw_mixture_component(c, 0, m - 1);
    /* The weights treat B as a rate; Rf_rgamma takes a scale. */
    double g = Rf_rgamma(j + 1, 1 / B);
    Rf_unprotect(2);
    return 1 + g;
}
