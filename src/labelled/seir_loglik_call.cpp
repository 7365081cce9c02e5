/*
 * labelled_seir_loglik: the labelled SEIR log-likelihood of one complete
 * history, from scratch. Inputs (checked and coerced by seir_loglik() in
 * R): double vectors infection, onset, removal of one length n; integer
 * population N >= n; double beta; latent and infectious laws, each a
 * double triple c(family, shape, rate) with family 0 exponential,
 * 1 gamma, 2 Weibull, 3 fixed (rate = the length). Returns the named
 * double vector c(loglik, log_counts, pressure, latent, infectious).
 */
#include <R.h>
#include <Rinternals.h>

#include <exception>
#include <vector>

#include "seir_likelihood.h"

namespace {

using contagium::labelled::PeriodFamily;
using contagium::labelled::PeriodLaw;

PeriodLaw law_from(const double* triple)
{
    PeriodLaw law;
    law.family = static_cast<PeriodFamily>(static_cast<int>(triple[0]));
    law.shape = triple[1];
    law.rate = triple[2];
    return law;
}

bool is_law(SEXP x)
{
    if (TYPEOF(x) != REALSXP || Rf_length(x) != 3) return false;
    const double family = REAL(x)[0];
    return family == 0 || family == 1 || family == 2 || family == 3;
}

}  // namespace

extern "C" SEXP labelled_seir_loglik(SEXP infection, SEXP onset,
                                     SEXP removal, SEXP population,
                                     SEXP beta, SEXP latent,
                                     SEXP infectious)
{
    const R_xlen_t n = Rf_xlength(removal);
    if (TYPEOF(infection) != REALSXP || TYPEOF(onset) != REALSXP ||
        TYPEOF(removal) != REALSXP || Rf_xlength(infection) != n ||
        Rf_xlength(onset) != n || n < 1)
        Rf_error("infection, onset and removal must be double vectors of "
                 "one positive length");
    if (TYPEOF(population) != INTSXP || Rf_length(population) != 1 ||
        INTEGER(population)[0] < n)
        Rf_error("population must be an integer at least the number of "
                 "cases");
    if (TYPEOF(beta) != REALSXP || Rf_length(beta) != 1)
        Rf_error("beta must be a double");
    if (!is_law(latent) || !is_law(infectious))
        Rf_error("latent and infectious must be c(family, shape, rate)");

    SEXP result = PROTECT(Rf_allocVector(REALSXP, 5));
    bool failed = false;
    try {
        const std::vector<double> i(REAL(infection), REAL(infection) + n),
            m(REAL(onset), REAL(onset) + n), r(REAL(removal), REAL(removal) + n);
        const auto score = contagium::labelled::seir_score(
            i, m, r, INTEGER(population)[0], law_from(REAL(latent)),
            law_from(REAL(infectious)));
        double* out = REAL(result);
        out[0] = score.total(REAL(beta)[0], static_cast<int>(n));
        out[1] = score.log_counts;
        out[2] = score.pressure;
        out[3] = score.latent_log_density;
        out[4] = score.infectious_log_density;
    } catch (...) {
        failed = true;
    }
    if (failed) Rf_error("labelled SEIR likelihood: out of memory");
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 5));
    const char* labels[] = {"loglik", "log_counts", "pressure", "latent",
                            "infectious"};
    for (int k = 0; k < 5; ++k) SET_STRING_ELT(names, k, Rf_mkChar(labels[k]));
    Rf_setAttrib(result, R_NamesSymbol, names);
    UNPROTECT(2);
    return result;
}
