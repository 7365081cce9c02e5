/*
 * gammaRight and gammaLeft: vectors of right- and left-truncated gamma
 * draws for R. The R wrapper checks the values; here only what would read
 * out of bounds or allocate nonsense is refused.
 */
#include <R.h>
#include <Rinternals.h>

#include "contagium.h"

// Takes the shape, rate and truncation point in that order, so that both entry points can share
// one loop.
typedef double (*TruncatedDraw)(double a, double b, double t);

// Only the first element of each argument is used; longer vectors pass and their other elements
// are ignored.
static SEXP truncated_draws(const char *caller, TruncatedDraw draw,
                            SEXP count, SEXP shape, SEXP rate, SEXP point)
{
    SEXP args[4] = {count, shape, rate, point};
    const char *names[4] = {"count", "shape", "rate", "truncation point"};
    for (int k = 0; k < 4; k++)
        if (Rf_length(args[k]) < 1)
            Rf_error("%s: the %s is empty", caller, names[k]);
    // Coercing first lets R pass a count such as 5 as a double and still have it read through
    // INTEGER().
    SEXP n = Rf_protect(Rf_coerceVector(count, INTSXP));
    SEXP a = Rf_protect(Rf_coerceVector(shape, REALSXP));
    SEXP b = Rf_protect(Rf_coerceVector(rate, REALSXP));
    SEXP t = Rf_protect(Rf_coerceVector(point, REALSXP));
    int draws = INTEGER(n)[0];
    // A count of 0 passes and gives an empty vector.
    if (draws == NA_INTEGER || draws < 0)
        Rf_error("%s: the count must be a whole number >= 0", caller);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, draws));
    double *x = REAL(result);
    double shapeValue = REAL(a)[0], rateValue = REAL(b)[0],
           pointValue = REAL(t)[0];
    // R's generator state is fetched before the draws and stored after them, so the next call
    // continues the stream.
    GetRNGstate();
    for (int i = 0; i < draws; i++)
        x[i] = draw(shapeValue, rateValue, pointValue);
    PutRNGstate();
    // Balances n, a, b, t and result.
    Rf_unprotect(5);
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
