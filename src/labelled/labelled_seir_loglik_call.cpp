/*
 * .Call entry of the labelled SEIR log-likelihood, from scratch.
 *
 * labelledLoglikSEIR(infections, onsets, removals, population, latent,
 *                    period, beta)
 *   infections, onsets, removals  double[n], case j in element j
 *   population  double, N = susceptibles + 1
 *   latent      double[4]: family (0 exponential, 1 gamma, 3 fixed), rate,
 *               shape, length
 *   period      double[3]: family (0 exponential, 1 gamma, 2 weibull),
 *               rate, shape
 *   beta        double
 * Returns c(log-likelihood, pressure, sum of log counts, number of zero
 * counts, feasible (1 or 0)).
 */
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

#include "r_boundary.h"
#include "seir_terms.h"

using namespace contagium::labelled;

extern "C" SEXP labelledLoglikSEIR(SEXP infections, SEXP onsets,
                                   SEXP removals, SEXP population,
                                   SEXP latent, SEXP period, SEXP beta)
{
    const NamedTimes times[] = {{infections, "infections"},
                                {onsets, "onsets"}};
    const R_xlen_t n = checked_history(times, removals, population);
    check_real_vector(latent, "latent", 4);
    check_real_vector(period, "period", 3);
    check_real_vector(beta, "beta", 1);
    const double *l = REAL(latent), *q = REAL(period);
    if (!(l[0] == 0 || l[0] == 1 || l[0] == 3) ||
        !(q[0] == 0 || q[0] == 1 || q[0] == 2)) {
        Rf_error("unknown latent or infectious-period family");
    }
    check_positive_values(REAL(beta), 1, "'beta'");
    /* The fixed latent period reads its length, the others rate and
     * shape; the exponential families ignore their shapes. */
    if (l[0] == 3) {
        check_positive_values(l + 3, 1, "'latent' length");
    } else {
        check_positive_values(l + 1, l[0] == 1 ? 2 : 1,
                              "'latent' rate and shape");
    }
    check_positive_values(q + 1, q[0] == 0 ? 1 : 2,
                          "'period' rate and shape");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, 5));
    double *o = REAL(out);
    char message[256] = "";
    try {
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        std::vector<double> ons(REAL(onsets), REAL(onsets) + n);
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        SeirTerms terms = seir_terms_from_scratch(inf, ons, rem,
                                                  REAL(population)[0]);
        LatentDistribution latent_distribution{
            static_cast<LatentFamily>((int) l[0]), l[1], l[2], l[3]};
        PeriodDistribution period_distribution{
            static_cast<PeriodFamily>((int) q[0]), q[1], q[2]};
        double value = sir_infection_loglik(terms, (int) n, REAL(beta)[0]);
        if (std::isfinite(value)) {
            value += seir_latent_loglik(inf, ons, latent_distribution) +
                     seir_period_loglik(ons, rem, period_distribution);
        }
        o[0] = std::isnan(value) ? -std::numeric_limits<double>::infinity()
                                 : value;
        o[1] = terms.pressure;
        o[2] = terms.sum_log_counts;
        o[3] = terms.zero_counts;
        o[4] = terms.feasible() ? 1 : 0;
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    }
    if (message[0] != '\0') {
        UNPROTECT(1);
        Rf_error("%s", message);
    }
    UNPROTECT(1);
    return out;
}
