/*
 * The windows a chain's model list may carry (see case_windows.h), read
 * at the .Call boundary: `check_windows` raises its R errors before any
 * C++ object exists, `windows_of` builds the windows inside the try scope.
 * A window is list(earliest = double[n], latest = double[n]), -Inf and Inf
 * where a case has no bound; an absent (NULL) one bounds nothing.
 */
#ifndef CONTAGIUM_LABELLED_WINDOWS_CALL_H
#define CONTAGIUM_LABELLED_WINDOWS_CALL_H

#include <vector>

#include "case_windows.h"
#include "r_boundary.h"

namespace contagium {
namespace labelled {

inline void check_windows(SEXP model, const char *name, R_xlen_t n)
{
    SEXP windows = getListElement(model, name);
    if (Rf_isNull(windows)) return;
    SEXP earliest = getListElement(windows, "earliest");
    SEXP latest = getListElement(windows, "latest");
    if (TYPEOF(earliest) != REALSXP || XLENGTH(earliest) != n ||
        TYPEOF(latest) != REALSXP || XLENGTH(latest) != n) {
        Rf_error("'%s' must hold double vectors 'earliest' and 'latest' of "
                 "length %d", name, (int) n);
    }
    for (R_xlen_t i = 0; i < n; i++) {
        const double e = REAL(earliest)[i], l = REAL(latest)[i];
        if (!(e <= l) || e == R_PosInf || l == R_NegInf) {
            Rf_error("'%s' of case %d: earliest %g must be at most latest "
                     "%g, both not NA", name, (int) (i + 1), e, l);
        }
    }
}

inline CaseWindows windows_of(SEXP model, const char *name, R_xlen_t n)
{
    SEXP windows = getListElement(model, name);
    if (Rf_isNull(windows)) return CaseWindows();
    const double *e = REAL(getListElement(windows, "earliest"));
    const double *l = REAL(getListElement(windows, "latest"));
    return CaseWindows(std::vector<double>(e, e + n),
                       std::vector<double>(l, l + n));
}

}  // namespace labelled
}  // namespace contagium

#endif
