/*
 * Internal test hook for infectionDM and removalDM: fills a RateDensityData
 * from R vectors (checked for the types and lengths the densities read) and
 * returns the log density. Not part of the package's interface.
 */
#include <R.h>
#include <Rinternals.h>

#include "contagium.h"
#include "rate_density_call.h"

extern "C" SEXP rateDensityDM(SEXP removal, SEXP rate, SEXP eventTimes,
                              SEXP susceptibleCounts, SEXP infectiveCounts,
                              SEXP prior, SEXP otherRate)
{
    int K = Rf_length(eventTimes);
    if (TYPEOF(eventTimes) != REALSXP || TYPEOF(susceptibleCounts) != INTSXP ||
        TYPEOF(infectiveCounts) != INTSXP ||
        Rf_length(susceptibleCounts) != K + 1 ||
        Rf_length(infectiveCounts) != K + 1)
        Rf_error("need K double event times and K + 1 integer counts");
    if (TYPEOF(prior) != REALSXP || Rf_length(prior) != 2)
        Rf_error("`prior` must be a double pair c(shape, rate)");
    RateDensityData d;
    d.eventCount = K;
    d.susceptibleCounts = INTEGER(susceptibleCounts);
    d.infectiveCounts = INTEGER(infectiveCounts);
    d.reserved = 0;
    d.eventTimes = REAL(eventTimes);
    d.prior = REAL(prior);
    d.otherRate = Rf_asReal(otherRate);
    double x = Rf_asReal(rate);
    /* A rate outside [0, inf) has no density; NaN would come back. */
    if (!(x >= 0) || !R_FINITE(x))
        Rf_error("`rate` must be finite and non-negative, got %g", x);
    return Rf_ScalarReal(Rf_asLogical(removal) ? removalDM(x, &d)
                                                : infectionDM(x, &d));
}
