/*
 * gammaRight and gammaLeft: vectors of right- and left-truncated gamma
 * draws for R. The R wrapper checks the values with the user's argument
 * names; here what would read out of bounds, allocate nonsense or draw NaN
 * is refused for other callers.
 */
#include <R.h>
#include <Rinternals.h>

#include "contagium.h"

typedef double (*TruncatedDraw)(double a, double b, double t);

static SEXP truncated_draws(const char *caller, TruncatedDraw draw,
                            SEXP count, SEXP shape, SEXP rate, SEXP point)
{
    SEXP args[4] = {count, shape, rate, point};
    const char *names[4] = {"count", "shape", "rate", "truncation point"};
    for (int k = 0; k < 4; k++)
        if (Rf_length(args[k]) < 1)
            Rf_error("%s: the %s is empty", caller, names[k]);
    SEXP n = Rf_protect(Rf_coerceVector(count, INTSXP));
    SEXP a = Rf_protect(Rf_coerceVector(shape, REALSXP));
    SEXP b = Rf_protect(Rf_coerceVector(rate, REALSXP));
    SEXP t = Rf_protect(Rf_coerceVector(point, REALSXP));
    int draws = INTEGER(n)[0];
    if (draws == NA_INTEGER || draws < 0)
        Rf_error("%s: the count must be a whole number >= 0", caller);
    /* Values outside these ranges have no truncated gamma distribution;
     * the draws would be NaN. A rate of 0 below the truncation point is
     * the power density x^(shape - 1). */
    double shapeValue = REAL(a)[0], rateValue = REAL(b)[0],
           pointValue = REAL(t)[0];
    int below = draw == gamma_right;
    if (!R_FINITE(shapeValue) || !(shapeValue > 0))
        Rf_error("%s: the shape must be positive and finite, got %g", caller,
                 shapeValue);
    if (!R_FINITE(rateValue) || !(below ? rateValue >= 0 : rateValue > 0))
        Rf_error("%s: the rate must be %s and finite, got %g", caller,
                 below ? "non-negative" : "positive", rateValue);
    if (!R_FINITE(pointValue) || !(pointValue > 0))
        Rf_error("%s: the truncation point must be positive and finite, "
                 "got %g", caller, pointValue);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, draws));
    double *x = REAL(result);
    GetRNGstate();
    int overflow = 0;
    for (int i = 0; i < draws; i++) {
        x[i] = draw(shapeValue, rateValue, pointValue);
        if (!R_FINITE(x[i])) overflow = 1;
    }
    PutRNGstate();
    Rf_unprotect(5);
    /* Only above the truncation point, with a rate so small that the draws
     * lie beyond the largest double. */
    if (overflow)
        Rf_error("%s: the rate %g with shape %g gives draws beyond the "
                 "largest double", caller, rateValue, shapeValue);
    return result;
}

extern "C" SEXP gammaRight(SEXP count, SEXP shape, SEXP rate, SEXP point)
{
    return truncated_draws("gammaRight", gamma_right, count, shape, rate,
                           point);
}

extern "C" SEXP gammaLeft(SEXP count, SEXP shape, SEXP rate, SEXP point)
{
    return truncated_draws("gammaLeft", gamma_left, count, shape, rate, point);
}
