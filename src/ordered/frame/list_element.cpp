#include <string.h>
#include <Rinternals.h>

#include "contagium.h"

/* The first element of `list` named `name`, compared byte for byte. */
extern "C" SEXP getListElement(SEXP list, const char *name)
{
    SEXP names = Rf_getAttrib(list, R_NamesSymbol);
    if (names == R_NilValue) return R_NilValue;
    R_xlen_t length = Rf_xlength(list);
    for (R_xlen_t i = 0; i < length; i++)
        if (strcmp(R_CHAR(STRING_ELT(names, i)), name) == 0)
            return VECTOR_ELT(list, i);
    return R_NilValue;
}
