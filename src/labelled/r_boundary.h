/*
 * What the R entry points of the labelled engine share: R's generator
 * behind the engine's RandomSource, the interrupt check, and argument
 * reading that raises R errors before any C++ object exists.
 */
#ifndef CONTAGIUM_LABELLED_R_BOUNDARY_H
#define CONTAGIUM_LABELLED_R_BOUNDARY_H

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include <cstddef>
#include <cstdio>

#include "contagium.h"
#include "random_source.h"

namespace contagium {
namespace labelled {

/* R's generator; the caller holds its state (GetRNGstate). */
class RRandom : public RandomSource {
public:
    double uniform() override { return unif_rand(); }
    double exponential() override { return exp_rand(); }
    double standard_gamma(double shape) override {
        return Rf_rgamma(shape, 1.0);
    }
    double normal() override { return norm_rand(); }
};

/* What a check for a request to stop found: the user's interrupt, or an
 * error R raised at the check (an elapsed-time limit), with its message. */
struct StopRequest {
    enum Kind { none, interrupt, error };
    Kind kind = none;
    char message[256] = "";
};

namespace stop_check {

struct Data {
    SEXP classes;  /* c("interrupt", "error"), protected by the caller */
    StopRequest *request;
};

inline SEXP body(void *) {
    R_CheckUserInterrupt();
    return R_NilValue;
}

inline SEXP handler(SEXP condition, void *data) {
    StopRequest &request = *static_cast<StopRequest *>(data);
    if (Rf_inherits(condition, "interrupt")) {
        request.kind = StopRequest::interrupt;
        return R_NilValue;
    }
    request.kind = StopRequest::error;
    SEXP message = getListElement(condition, "message");
    if (TYPEOF(message) == STRSXP && XLENGTH(message) > 0) {
        std::snprintf(request.message, sizeof request.message, "%s",
                      CHAR(STRING_ELT(message, 0)));
    }
    return R_NilValue;
}

inline void in_top_level(void *data) {
    Data &d = *static_cast<Data *>(data);
    R_tryCatch(body, nullptr, d.classes, handler, d.request, nullptr, nullptr);
}

}  // namespace stop_check

/* True when the user asked to stop, or R raised an error at the check;
 * `request` says which. Never jumps: the check runs in a top-level
 * context, where the interrupt or error is caught as a condition. */
inline bool stop_requested(SEXP classes, StopRequest &request)
{
    stop_check::Data data{classes, &request};
    if (R_ToplevelExec(stop_check::in_top_level, &data) == FALSE &&
        request.kind == StopRequest::none) {
        request.kind = StopRequest::error;
        std::snprintf(request.message, sizeof request.message,
                      "the run was stopped at a check for interrupts");
    }
    return request.kind != StopRequest::none;
}

/* A list element by name, or an R error naming it. */
inline SEXP required_element(SEXP list, const char *name, SEXPTYPE type,
                             R_xlen_t length)
{
    SEXP x = getListElement(list, name);
    if ((SEXPTYPE) TYPEOF(x) != type || (length >= 0 && XLENGTH(x) != length)) {
        Rf_error("'%s' must be a %s vector of length %d", name,
                 Rf_type2char(type), (int) length);
    }
    return x;
}

inline double required_real(SEXP list, const char *name)
{
    double x = REAL(required_element(list, name, REALSXP, 1))[0];
    if (!R_FINITE(x)) Rf_error("'%s' must be finite", name);
    return x;
}

/* The number of cases: the length of `removals`, which must be double. */
inline R_xlen_t case_count(SEXP removals)
{
    if (TYPEOF(removals) != REALSXP) Rf_error("'removals' must be double");
    return XLENGTH(removals);
}

inline void check_real_vector(SEXP x, const char *name, R_xlen_t length)
{
    if (TYPEOF(x) != REALSXP || (length >= 0 && XLENGTH(x) != length)) {
        Rf_error("'%s' must be a double vector of length %d", name,
                 (int) length);
    }
    for (R_xlen_t i = 0; i < XLENGTH(x); i++) {
        if (!R_FINITE(REAL(x)[i])) Rf_error("'%s' must hold finite values",
                                            name);
    }
}

/* The population N as the samplers and likelihoods count it: a whole number
 * from the case count to 2^53, since the susceptible counts are doubles and
 * above 2^53 a count less one is the count itself. */
inline double checked_population(SEXP population, R_xlen_t n)
{
    if (TYPEOF(population) != REALSXP || XLENGTH(population) != 1) {
        Rf_error("'population' must be a single double");
    }
    const double N = REAL(population)[0];
    if (!(N >= (double) n && N <= 9007199254740992.0 && N == floor(N))) {
        Rf_error("'population' must be a whole number from the case count "
                 "(%lld) to 2^53 (9007199254740992), got %g", (long long) n,
                 N);
    }
    return N;
}

/* The case count n of a history after checking it: each of `times` (one
 * vector of n finite doubles per kind of event, with its name), the
 * removals and the population. */
struct NamedTimes {
    SEXP times;
    const char *name;
};

template <std::size_t kinds>
R_xlen_t checked_history(const NamedTimes (&times)[kinds], SEXP removals,
                         SEXP population)
{
    const R_xlen_t n = case_count(removals);
    for (const NamedTimes &t : times) check_real_vector(t.times, t.name, n);
    check_real_vector(removals, "removals", n);
    checked_population(population, n);
    return n;
}

/* Rates and shapes of the labelled models: positive and finite. */
inline void check_positive_values(const double *x, int count,
                                  const char *what)
{
    for (int i = 0; i < count; i++) {
        if (!(x[i] > 0 && R_FINITE(x[i]))) {
            Rf_error("%s must be positive and finite, got %g in element %d",
                     what, x[i], i + 1);
        }
    }
}

}  // namespace labelled
}  // namespace contagium

#endif
