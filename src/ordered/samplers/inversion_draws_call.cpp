/*
 * Internal test hooks: n draws of trexponential or trgamma, so that R can
 * reach these plain functions. Not part of the package's interface.
 */
#include <R.h>
#include <Rinternals.h>

#include "contagium.h"
#include "truncated_internal.h"

static double first_real(SEXP x, const char *name)
{
    if (!Rf_isNumeric(x) || Rf_length(x) != 1)
        Rf_error("`%s` must be a single number", name);
    return Rf_asReal(x);
}

static SEXP draw_vector(SEXP n, double *params, int withShape)
{
    double count = first_real(n, "n");
    if (!(count >= 0) || count > R_XLEN_T_MAX)
        Rf_error("`n` must be a whole number >= 0");
    /* Ends may be reversed (the draw is then NaN, as the functions are
     * written), but rates, shapes and the ends themselves have no NaN-free
     * meaning outside these ranges. */
    int nParams = withShape ? 4 : 3;
    const char *names[4] = {"a", "b", withShape ? "shape" : "rate", "rate"};
    for (int k = 0; k < nParams; k++) {
        if (!R_FINITE(params[k]) || (k >= 2 && !(params[k] > 0)))
            Rf_error("`%s` must be %sfinite, got %g", names[k],
                     k >= 2 ? "positive and " : "", params[k]);
    }
    R_xlen_t draws = (R_xlen_t) count;
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, draws));
    double *x = REAL(result);
    GetRNGstate();
    for (R_xlen_t i = 0; i < draws; i++)
        x[i] = withShape ? trgamma(params[0], params[1], params[2], params[3])
                         : trexponential(params[0], params[1], params[2]);
    PutRNGstate();
    Rf_unprotect(1);
    return result;
}

extern "C" SEXP trexponentialDraws(SEXP n, SEXP a, SEXP b, SEXP rate)
{
    double params[3] = {first_real(a, "a"), first_real(b, "b"),
                        first_real(rate, "rate")};
    return draw_vector(n, params, 0);
}

extern "C" SEXP trgammaDraws(SEXP n, SEXP a, SEXP b, SEXP shape, SEXP rate)
{
    double params[4] = {first_real(a, "a"), first_real(b, "b"),
                        first_real(shape, "shape"), first_real(rate, "rate")};
    return draw_vector(n, params, 1);
}
