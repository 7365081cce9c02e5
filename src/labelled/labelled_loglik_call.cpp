/*
 * .Call entry: the labelled SIR log-likelihood of a complete history.
 *
 * labelledLoglikSIR(infections, removals, population, period, parameters)
 *   infections, removals  double[n], element j of both for case j
 *   population            double, N >= n
 *   period                integer, 0 exponential | 1 gamma | 2 weibull
 *   parameters            double[3]: beta, rate, shape
 * Returns double[5]: log-likelihood (-Inf for an impossible history),
 * pressure, sum of log infective counts, number of zero counts, and 1 when
 * the history is possible (else 0).
 */
#include <exception>
#include <vector>

#include "r_boundary.h"
#include "sir_terms.h"

using namespace contagium::labelled;

extern "C" SEXP labelledLoglikSIR(SEXP infections, SEXP removals,
                                  SEXP population, SEXP period,
                                  SEXP parameters)
{
    const NamedTimes times[] = {{infections, "infections"}};
    const R_xlen_t n = checked_history(times, removals, population);
    check_real_vector(parameters, "parameters", 3);
    int family = Rf_asInteger(period);
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    const double *p = REAL(parameters);
    check_positive_values(p, family == 0 ? 2 : 3, "'parameters'");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, 5));
    bool failed = false;
    try {
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        SirTerms terms = sir_terms_from_scratch(inf, rem, REAL(population)[0]);
        PeriodDistribution distribution{static_cast<PeriodFamily>(family),
                                        p[1], family == 0 ? 1.0 : p[2]};
        double value = sir_infection_loglik(terms, (int) n, p[0]);
        if (terms.feasible()) {
            value += sir_period_loglik(inf, rem, distribution);
        }
        REAL(out)[0] = value;
        REAL(out)[1] = terms.pressure;
        REAL(out)[2] = terms.sum_log_counts;
        REAL(out)[3] = terms.zero_counts;
        REAL(out)[4] = terms.feasible() ? 1 : 0;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        UNPROTECT(1);
        Rf_error("the labelled SIR log-likelihood could not be evaluated");
    }
    UNPROTECT(1);
    return out;
}
