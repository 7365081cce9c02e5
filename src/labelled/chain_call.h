/*
 * What the .Call entries of the labelled samplers share: checking the
 * arguments both take, building result lists, and the external pointer
 * that holds a chain between the pieces of its run. Every check raises its
 * R error before any C++ object exists.
 */
#ifndef CONTAGIUM_LABELLED_CHAIN_CALL_H
#define CONTAGIUM_LABELLED_CHAIN_CALL_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "chain_loop.h"
#include "labelled_chain.h"
#include "r_boundary.h"

namespace contagium {
namespace labelled {

/* A list of `count` NULL elements named by `names`. */
inline SEXP named_list(const char *const *names, int count)
{
    SEXP list = PROTECT(Rf_allocVector(VECSXP, count));
    SEXP nm = PROTECT(Rf_allocVector(STRSXP, count));
    for (int i = 0; i < count; i++) SET_STRING_ELT(nm, i, Rf_mkChar(names[i]));
    Rf_setAttrib(list, R_NamesSymbol, nm);
    UNPROTECT(2);
    return list;
}

inline double *real_slot(SEXP list, int i) { return REAL(VECTOR_ELT(list, i)); }

/* Element i of `list` becomes a double vector of `length`. */
inline void allocate_real_slot(SEXP list, int i, R_xlen_t length)
{
    SET_VECTOR_ELT(list, i, Rf_allocVector(REALSXP, length));
}

/* The number of cases, after checking the removal times and that the
 * population holds them all. */
inline R_xlen_t checked_cases(SEXP removals, SEXP population)
{
    if (TYPEOF(removals) != REALSXP || XLENGTH(removals) < 2) {
        Rf_error("'removals' must be a double vector of at least 2 times");
    }
    const R_xlen_t n = XLENGTH(removals);
    check_real_vector(removals, "removals", n);
    checked_population(population, n);
    return n;
}

/* The infectious-period family: 0 exponential, 1 gamma, 2 Weibull. */
inline int checked_period_family(SEXP model)
{
    const int family = Rf_asInteger(getListElement(model, "period"));
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    return family;
}

/* The model's `count` gamma prior constants (shape, rate pairs). */
inline SEXP checked_priors(SEXP model, R_xlen_t count)
{
    SEXP priors = required_element(model, "priors", REALSXP, count);
    for (R_xlen_t i = 0; i < count; i++) {
        if (!R_FINITE(REAL(priors)[i])) {
            Rf_error("'priors' must be finite");
        }
    }
    return priors;
}

/* The scale each prior is stated on (0 the native gamma prior; 1 for
 * beta a gamma prior on R0, for a rate an inverse gamma prior on the mean
 * period, for a shape a log-normal prior on the coefficient of
 * variation): the model's optional `priorKinds`, all 0 when absent. A
 * native prior needs two non-negative constants, a prior on R0 or a mean
 * two positive ones, a log-normal one a positive second; `is_shape`
 * marks the shape slots. */
inline void checked_prior_kinds(SEXP model, SEXP priors,
                                const bool *is_shape, int count, int *kinds)
{
    /* Plain arrays: the errors below must jump over no C++ object. */
    SEXP given = getListElement(model, "priorKinds");
    if (given != R_NilValue &&
        (TYPEOF(given) != INTSXP || XLENGTH(given) != count)) {
        Rf_error("'priorKinds' must be an integer vector of length %d",
                 (int) count);
    }
    for (int i = 0; i < count; i++) {
        const int kind = given == R_NilValue ? 0 : INTEGER(given)[i];
        const double first = REAL(priors)[2 * i], second = REAL(priors)[2 * i + 1];
        if (kind != 0 && kind != 1) Rf_error("'priorKinds' must be 0 or 1");
        if (kind == 0 && !(first >= 0 && second >= 0)) {
            Rf_error("a gamma prior on a native parameter needs two "
                     "non-negative constants");
        }
        if (kind == 1 && !(second > 0 && (is_shape[i] || first > 0))) {
            Rf_error("a prior stated on R0, a mean period or a coefficient "
                     "of variation needs positive constants");
        }
        kinds[i] = kind;
    }
}

/* The run's iterations, burn-in and thin. */
inline RunLength checked_run(SEXP run)
{
    check_real_vector(run, "run", 3);
    const double *r = REAL(run);
    if (!(r[0] >= 1 && r[1] >= 0 && r[2] >= 1 && r[1] < r[0] &&
          r[0] < 9e15)) {
        Rf_error("'run' must hold iterations >= 1, 0 <= burn-in < "
                 "iterations and thin >= 1");
    }
    return RunLength{(std::int64_t) r[0], (std::int64_t) r[1],
                     (std::int64_t) r[2]};
}

/* The iterations a continued chain has already done (0 for a new one). */
inline std::int64_t checked_resume(SEXP options)
{
    const double done = required_real(options, "resume");
    if (!(done >= 0 && done < 9e15) || done != (double) (std::int64_t) done) {
        Rf_error("'resume' must be a whole number of iterations, at least 0");
    }
    return (std::int64_t) done;
}

/* Whether the moves of the times draw each case's infector beside them:
 * options$infectorMoves, NA or absent choosing by the size of the outbreak
 * (from `from` cases). */
inline bool checked_infector_moves(SEXP options, R_xlen_t cases, int from)
{
    SEXP option = getListElement(options, "infectorMoves");
    const int value = Rf_isNull(option) ? NA_LOGICAL : Rf_asLogical(option);
    return value == NA_LOGICAL ? cases >= from : value != 0;
}

/* Iterations during which the steps of the whole-history moves are tuned:
 * options$adaptUntil, 0 when absent. */
inline std::int64_t checked_adapt_until(SEXP options)
{
    SEXP value = getListElement(options, "adaptUntil");
    if (Rf_isNull(value)) return 0;
    check_real_vector(value, "adaptUntil", 1);
    const double until = REAL(value)[0];
    if (!(until >= 0 && until < 9e15)) {
        Rf_error("'adaptUntil' must be a number of iterations, at least 0");
    }
    return (std::int64_t) until;
}

/* The tuned steps a continued chain starts from, state$steps: `count`
 * finite numbers, or R_NilValue when absent (see tuned_steps). */
inline SEXP checked_steps(SEXP state, R_xlen_t count)
{
    SEXP value = getListElement(state, "steps");
    if (Rf_isNull(value)) return value;
    check_real_vector(value, "steps", count);
    for (R_xlen_t k = 0; k < count; k++) {
        if (!R_FINITE(REAL(value)[k])) Rf_error("'steps' must be finite");
    }
    return value;
}

/* The checked steps as values, inside the scope that builds the chain. */
inline std::vector<double> tuned_steps(SEXP checked)
{
    if (Rf_isNull(checked)) return {};
    return std::vector<double>(REAL(checked), REAL(checked) + XLENGTH(checked));
}

/* The share of the cases whose times each iteration moves. */
inline double checked_move_fraction(SEXP options)
{
    const double fraction = required_real(options, "moveFraction");
    if (!(fraction > 0 && fraction <= 1)) {
        Rf_error("'moveFraction' must lie in (0, 1]");
    }
    return fraction;
}

inline void copy_times(const std::vector<double> &times, double *to)
{
    std::copy(times.begin(), times.end(), to);
}

/* An external pointer that will own a LabelledChain, still empty, with
 * the finalizer that deletes the chain once R no longer holds it. */
SEXP new_chain_pointer();

/* Hands `chain` to `pointer`; never allocates, so never jumps. */
void own_chain(SEXP pointer, LabelledChain *chain);

/* The chain `pointer` holds, or an R error naming `arg`. */
LabelledChain &held_chain(SEXP pointer, const char *arg);

/* An external pointer owning the chain that build() returns (a
 * std::unique_ptr to a LabelledChain). An exception, such as a start that
 * is not a possible history, becomes an R error once the objects it
 * concerns are gone; `build` captures by reference, so nothing with a
 * destructor is left for the error to jump over. */
template <class Build>
SEXP chain_pointer(const Build &build)
{
    SEXP pointer = PROTECT(new_chain_pointer());
    char message[512] = "";
    try {
        own_chain(pointer, build().release());
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message,
                      "unknown error in the labelled sampler");
    }
    UNPROTECT(1);
    if (message[0] != '\0') Rf_error("%s", message);
    return pointer;
}

}  // namespace labelled
}  // namespace contagium

#endif
