/*
 * Checked twins of the pointer-argument (.C) entry points.
 *
 * The .C entry points trust the lengths they are given: a count argument
 * above the length of a vector passed makes them read and write past it.
 * Each twin below takes the same arguments as R objects through .Call,
 * checks every type, length and count against the routine's layout before
 * anything is computed, calls the routine on fresh copies and returns the
 * copies as .C does (a list, element k the k-th argument after the call).
 *
 * A layout spells the routine's arguments, one letter each:
 *   p parameters (double, at least `parameters` elements)
 *   i per-individual times (double, at least n elements)
 *   r removal times (double, at least nR elements)
 *   s initialSusceptibles, n the count n (or nI), m nR (int scalars)
 *   o an output double
 *   T event times (double, K), C event codes (int, K),
 *   N a count array (int, K + 1)
 * with K = nI + nR for SIR timelines and nR + 2 n for SEIR ones (a layout
 * with two time vectors before the removals).
 */
#include <limits.h>
#include <string.h>

#include <R.h>
#include <Rinternals.h>

#include "contagium.h"
#include "pointer_checked.h"

typedef void *P;

/* Each routine called with its own prototype on the checked copies: a
 * double or int pointer per letter of its layout. */
#define D(k) ((double *) a[k])
#define I(k) ((int *) a[k])
#define SIR_CHECK D(0), D(1), I(2), I(3), I(4), D(5), I(6), I(7), I(8)
#define SEIR_CHECK D(0), D(1), D(2), I(3), I(4), I(5), D(6), I(7), I(8), \
    I(9), I(10)
#define SIR_VALUE D(0), D(1), D(2), I(3), I(4), I(5), D(6), D(7), I(8), \
    I(9), I(10)
#define SIR_STATS D(0), D(1), D(2), I(3), I(4), I(5), D(6), D(7), D(8), \
    D(9), I(10), I(11), I(12)
#define SEIR_VALUE D(0), D(1), D(2), D(3), I(4), I(5), I(6), D(7), D(8), \
    I(9), I(10), I(11), I(12)
#define SEIR_TWO_STATS D(0), D(1), D(2), D(3), I(4), I(5), I(6), D(7), \
    D(8), D(9), D(10), I(11), I(12), I(13), I(14)
#define SEIR_THREE_STATS D(0), D(1), D(2), D(3), I(4), I(5), I(6), D(7), \
    D(8), D(9), D(10), D(11), I(12), I(13), I(14), I(15)
#define INVOKER(routine, ARGS) \
    static void run_##routine(P *a) { routine(ARGS); }

INVOKER(consistent_SIR, SIR_CHECK)
INVOKER(consistent_SEIR, SEIR_CHECK)
INVOKER(expLkhood_SIR, SIR_VALUE)
INVOKER(infRateMixLkhood_SIR, SIR_VALUE)
INVOKER(remRateMixLkhood_SIR, SIR_VALUE)
INVOKER(expLkhood_SEIR, SEIR_VALUE)
INVOKER(expLkhoodMH_SEIR, SEIR_THREE_STATS)
INVOKER(expLkhoodMH_fSEIR, SEIR_TWO_STATS)
INVOKER(expLkhoodMH_vSEIR, SEIR_TWO_STATS)
INVOKER(gammaLkhood_SIR, SIR_VALUE)
INVOKER(weibullLkhood_SIR, SIR_VALUE)
INVOKER(gammaLikelihood_SIR, SIR_STATS)
INVOKER(weibullLikelihood_SIR, SIR_STATS)
INVOKER(gammaLikelihood_fSEIR, SEIR_TWO_STATS)
INVOKER(weibullLikelihood_fSEIR, SEIR_TWO_STATS)

typedef struct {
    const char *name;
    void (*run)(P *a);
    const char *layout;
    int parameters;
} PointerRoutine;

#define ROUTINE(name, layout, parameters) \
    {#name, run_##name, layout, parameters}

static const PointerRoutine routines[] = {
    ROUTINE(consistent_SIR, "irsnmTCNN", 0),
    ROUTINE(consistent_SEIR, "iirsnmTCNNN", 0),
    ROUTINE(expLkhood_SIR, "pirsnmoTCNN", 2),
    ROUTINE(infRateMixLkhood_SIR, "pirsnmoTCNN", 4),
    ROUTINE(remRateMixLkhood_SIR, "pirsnmoTCNN", 4),
    ROUTINE(expLkhood_SEIR, "piirsnmoTCNNN", 3),
    ROUTINE(expLkhoodMH_SEIR, "piirsnmooooTCNNN", 3),
    ROUTINE(expLkhoodMH_fSEIR, "piirsnmoooTCNNN", 3),
    ROUTINE(expLkhoodMH_vSEIR, "piirsnmoooTCNNN", 3),
    ROUTINE(gammaLkhood_SIR, "pirsnmoTCNN", 3),
    ROUTINE(weibullLkhood_SIR, "pirsnmoTCNN", 3),
    ROUTINE(gammaLikelihood_SIR, "pirsnmoooTCNN", 3),
    ROUTINE(weibullLikelihood_SIR, "pirsnmoooTCNN", 3),
    ROUTINE(gammaLikelihood_fSEIR, "piirsnmoooTCNNN", 4),
    ROUTINE(weibullLikelihood_fSEIR, "piirsnmoooTCNNN", 4),
};

static const PointerRoutine *find_routine(const char *name)
{
    for (size_t k = 0; k < sizeof routines / sizeof routines[0]; k++)
        if (strcmp(routines[k].name, name) == 0) return &routines[k];
    return NULL;
}

static int is_integer_role(char role)
{
    return role == 's' || role == 'n' || role == 'm' || role == 'C' ||
           role == 'N';
}

static const char *role_label(char role)
{
    switch (role) {
    case 'p': return "parameters";
    case 'i': return "times";
    case 'r': return "removal times";
    case 's': return "initialSusceptibles";
    case 'n': return "n";
    case 'm': return "nR";
    case 'o': return "output";
    case 'T': return "event times";
    case 'C': return "event codes";
    default: return "counts";
    }
}

/* n and nR are bounded so that the event counts K + 1 stay ints. */
static int count_argument(const char *name, SEXP x, int position,
                          char role)
{
    int limit = role == 's' ? INT_MAX : INT_MAX / 4;
    if ((TYPEOF(x) != INTSXP && TYPEOF(x) != REALSXP) || Rf_xlength(x) != 1)
        Rf_error("%s: argument %d (%s) must be a single number", name,
                 position, role_label(role));
    double v = Rf_asReal(x);
    if (!R_FINITE(v) || v < 0 || v > limit || v != (double) (int) v)
        Rf_error("%s: argument %d (%s) must be a whole number in [0, %d], "
                 "got %g", name, position, role_label(role), limit, v);
    return (int) v;
}

/* Checks the arguments against the layout; returns the routine's
 * arguments as protected fresh copies, in a list. */
static SEXP checked_copies(const PointerRoutine *r, SEXP *args, int nArgs)
{
    const char *layout = r->layout;
    int expected = (int) strlen(layout);
    if (nArgs != expected)
        Rf_error("%s: takes %d arguments, got %d", r->name, expected, nArgs);

    int n = -1, nR = -1, s = -1, timeVectors = 0;
    for (int k = 0; k < expected; k++) {
        char role = layout[k];
        if (role == 'i') timeVectors++;
        if (role == 'n') n = count_argument(r->name, args[k], k + 1, role);
        if (role == 'm') nR = count_argument(r->name, args[k], k + 1, role);
        if (role == 's') s = count_argument(r->name, args[k], k + 1, role);
    }
    if (n != nR)
        Rf_error("%s: n (%d) and nR (%d) must be equal: each individual has "
                 "one removal", r->name, n, nR);
    /* The timeline counts from initialSusceptibles plus the removals at
     * time 0, in ints. */
    if (s > INT_MAX - n)
        Rf_error("%s: initialSusceptibles must be at most %d, got %d",
                 r->name, INT_MAX - n, s);
    R_xlen_t K = timeVectors == 2 ? (R_xlen_t) nR + 2 * (R_xlen_t) n
                                  : (R_xlen_t) n + nR;

    for (int k = 0; k < expected; k++) {
        char role = layout[k];
        SEXP x = args[k];
        if (TYPEOF(x) != INTSXP && TYPEOF(x) != REALSXP &&
            TYPEOF(x) != LGLSXP)
            Rf_error("%s: argument %d (%s) must be numeric", r->name, k + 1,
                     role_label(role));
        R_xlen_t needed = 1;
        switch (role) {
        case 'p': needed = r->parameters; break;
        case 'i': needed = n; break;
        case 'r': needed = nR; break;
        case 'T': case 'C': needed = K; break;
        case 'N': needed = K + 1; break;
        default: needed = 1;
        }
        if (Rf_xlength(x) < needed)
            Rf_error("%s: argument %d (%s) must have at least %lld "
                     "elements, got %lld", r->name, k + 1, role_label(role),
                     (long long) needed, (long long) Rf_xlength(x));
    }

    /* Rates, scales and shapes are positive and finite, a mixture's weight
     * (its first parameter) lies in [0, 1]: outside, the likelihoods are
     * NaN. */
    int mixture = strstr(r->name, "MixLkhood") != NULL;
    for (int k = 0; k < expected; k++) {
        if (layout[k] != 'p') continue;
        for (int j = 0; j < r->parameters; j++) {
            SEXP x = args[k];
            double v = TYPEOF(x) == REALSXP ? REAL(x)[j]
                     : INTEGER(x)[j] == NA_INTEGER ? NA_REAL
                                                   : INTEGER(x)[j];
            if (mixture && j == 0) {
                if (!(v >= 0 && v <= 1))
                    Rf_error("%s: the mixture weight, parameter 1, must lie "
                             "in [0, 1], got %g", r->name, v);
            } else if (!R_FINITE(v) || !(v > 0)) {
                Rf_error("%s: parameter %d must be positive and finite, got "
                         "%g", r->name, j + 1, v);
            }
        }
    }

    SEXP copies = PROTECT(Rf_allocVector(VECSXP, expected));
    for (int k = 0; k < expected; k++) {
        SEXPTYPE type = is_integer_role(layout[k]) ? INTSXP : REALSXP;
        SEXP copy = Rf_coerceVector(args[k], type);
        if (copy == args[k]) copy = Rf_duplicate(copy);
        SET_VECTOR_ELT(copies, k, copy);
    }
    UNPROTECT(1);
    return copies;
}

static P data_of(SEXP x)
{
    return TYPEOF(x) == INTSXP ? (P) INTEGER(x) : (P) REAL(x);
}

SEXP pointer_call_checked_args(const char *name, SEXP *args, int nArgs)
{
    const PointerRoutine *r = find_routine(name);
    if (!r) Rf_error("no checked pointer routine named \"%s\"", name);
    SEXP copies = PROTECT(checked_copies(r, args, nArgs));
    P a[16];
    for (int k = 0; k < nArgs; k++) a[k] = data_of(VECTOR_ELT(copies, k));
    r->run(a);
    UNPROTECT(1);
    return copies;
}

extern "C" SEXP pointer_call_checked(SEXP name, SEXP args)
{
    if (TYPEOF(name) != STRSXP || Rf_xlength(name) != 1)
        Rf_error("'name' must be the name of a pointer routine");
    if (TYPEOF(args) != VECSXP || Rf_xlength(args) > 16)
        Rf_error("'args' must be a list of at most 16 arguments");
    SEXP a[16];
    int nArgs = (int) Rf_xlength(args);
    for (int k = 0; k < nArgs; k++) a[k] = VECTOR_ELT(args, k);
    SEXP out = PROTECT(pointer_call_checked_args(
        R_CHAR(STRING_ELT(name, 0)), a, nArgs));
    Rf_setAttrib(out, R_NamesSymbol, Rf_getAttrib(args, R_NamesSymbol));
    UNPROTECT(1);
    return out;
}

/* One twin per routine, named after it, with the routine's arguments. */
#define A9 SEXP a1, SEXP a2, SEXP a3, SEXP a4, SEXP a5, SEXP a6, SEXP a7, \
           SEXP a8, SEXP a9
#define V9 a1, a2, a3, a4, a5, a6, a7, a8, a9
#define A11 A9, SEXP a10, SEXP a11
#define V11 V9, a10, a11
#define A13 A11, SEXP a12, SEXP a13
#define V13 V11, a12, a13
#define A15 A13, SEXP a14, SEXP a15
#define V15 V13, a14, a15
#define A16 A15, SEXP a16
#define V16 V15, a16
#define TWIN(routine, N)                                                  \
    extern "C" SEXP routine##_checked(A##N)                               \
    {                                                                     \
        SEXP a[] = {V##N};                                                \
        return pointer_call_checked_args(#routine, a, N);                 \
    }

TWIN(consistent_SIR, 9)
TWIN(consistent_SEIR, 11)
TWIN(expLkhood_SIR, 11)
TWIN(infRateMixLkhood_SIR, 11)
TWIN(remRateMixLkhood_SIR, 11)
TWIN(expLkhood_SEIR, 13)
TWIN(expLkhoodMH_SEIR, 16)
TWIN(expLkhoodMH_fSEIR, 15)
TWIN(expLkhoodMH_vSEIR, 15)
TWIN(gammaLkhood_SIR, 11)
TWIN(weibullLkhood_SIR, 11)
TWIN(gammaLikelihood_SIR, 13)
TWIN(weibullLikelihood_SIR, 13)
TWIN(gammaLikelihood_fSEIR, 15)
TWIN(weibullLikelihood_fSEIR, 15)
