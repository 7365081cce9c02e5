/*
 * Routine registration. Dynamic symbol lookup stays on so that code calling
 * an entry point by its name string, .Call("expMH_SIR", ..., PACKAGE =
 * "contagium"), keeps working.
 */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "contagium.h"
#include "feasibility.h"
#include "likelihood_repeat.h"
#include "pointer_checked.h"
#include "ordered/samplers/arms_routines.h"
#include "rate_density_call.h"
#include "ordered/samplers/truncated_internal.h"

/* The Catch unit tests, run from tests/testthat/test-cpp.R. */
extern "C" SEXP run_testthat_tests(SEXP useXml);

/* The labelled-history engine (src/labelled). */
extern "C" SEXP labelledSIRChain(SEXP, SEXP, SEXP, SEXP, SEXP);
// With C linkage the parameter list is not part of the symbol, so a declaration that differs from
// its definition still links. The list here, the definition and the count in callEntries have to
// change together: four arguments go with CALL_ENTRY(labelledChunk, 4).
extern "C" SEXP labelledChunk(SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledChainState(SEXP);
// In C++ the empty list means no arguments at all, which matches the registered count of 0.
extern "C" SEXP labelledInterrupt();
extern "C" SEXP labelledLoglikSIR(SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledMovesCheck(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledInfectorMovesCheck(SEXP, SEXP, SEXP, SEXP, SEXP,
                                           SEXP);
extern "C" SEXP labelledSEIRChain(SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledOngoingSIRChain(SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledOngoingUnremoved(SEXP);
extern "C" SEXP labelledOngoingLoglikSIR(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP,
                                         SEXP);
extern "C" SEXP labelledLoglikSEIR(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledMovesCheckSEIR(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP,
                                       SEXP);
extern "C" SEXP groupedSIRChain(SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP groupedLoglikSIR(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP labelledSeirInfectorMovesCheck(SEXP, SEXP, SEXP, SEXP, SEXP,
                                               SEXP, SEXP);
extern "C" SEXP groupedSEIRChain(SEXP, SEXP, SEXP, SEXP, SEXP);
extern "C" SEXP groupedLoglikSEIR(SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP,
                                  SEXP);

// One entry per pointer argument, in the order of the C parameters. R compares these types with
// the vectors given to .C and stops with an error on a mismatch, for example integer times where
// REALSXP is listed.
static R_NativePrimitiveArgType consistentSirTypes[] = {
    REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP, INTSXP, INTSXP, INTSXP
};
// Two entries longer than the SIR table: one more real vector for the ends of latency and one more
// integer vector for the exposed counts.
static R_NativePrimitiveArgType consistentSeirTypes[] = {
    REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP, INTSXP,
    INTSXP, INTSXP, INTSXP
};
// After the three integer counts come two reals, the log-likelihood result and the event times;
// the integers at the end are scratch.
static R_NativePrimitiveArgType expLkhoodSirTypes[] = {
    REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP, REALSXP,
    INTSXP, INTSXP, INTSXP
};
// Same layout as expLkhoodSirTypes. The parameter vector holds four values here instead of two,
// which the table cannot express, as it records types and not lengths.
static R_NativePrimitiveArgType rateMixLkhoodSirTypes[] = {
    REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP, REALSXP,
    INTSXP, INTSXP, INTSXP
};

/* SEIR likelihoods; the sampler-internal forms are registered for tests
 * (the gamma and Weibull fixed-latent forms share the known-latent types). */
static R_NativePrimitiveArgType expLkhoodSeirTypes[] = {
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP,
    REALSXP, INTSXP, INTSXP, INTSXP, INTSXP
};
// Five reals follow the counts: the pressure, two period sums, the log-likelihood and the event
// times. The 4 + 3 + 5 + 4 entries make 16 arguments, the count its checked twin is registered
// with.
static R_NativePrimitiveArgType expLkhoodMHSeirTypes[] = {
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, INTSXP
};
// One real fewer than the table above, because these forms return no sum of latent periods: 4 + 3
// + 4 + 4 = 15.
static R_NativePrimitiveArgType expLkhoodMHKnownLatentTypes[] = {
    REALSXP, REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP,
    REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, INTSXP
};

// The four reals after the counts are the pressure, the period statistic, the log-likelihood and
// the event times.
static R_NativePrimitiveArgType slicePeriodLikelihoodTypes[] = {
    REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP, REALSXP,
    REALSXP, REALSXP, INTSXP, INTSXP, INTSXP
};
// Without the pressure and the period statistic, 11 entries remain of the 13 above.
static R_NativePrimitiveArgType slicePeriodLkhoodTypes[] = {
    REALSXP, REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, REALSXP, REALSXP,
    INTSXP, INTSXP, INTSXP
};

/* void (*)(void) is the one function type that converts to any other
 * without a warning about incompatible types. */
#define NATIVE(name) ((DL_FUNC) (void (*)(void)) &name)
// The argument count comes from the size of the type table, so the two cannot disagree:
// consistentSirTypes has nine entries and registers 9. `types` must be an array, since sizeof on a
// pointer would give a wrong count.
#define C_ENTRY(name, types) \
    {#name, NATIVE(name), (int) (sizeof types / sizeof types[0]), types}
// The count n is written by hand, and the cast in NATIVE hides the real signature from the
// compiler. A routine that gains or loses an argument needs its number changed here too.
#define CALL_ENTRY(name, n) {#name, NATIVE(name), n}

/* The .C entry points trust the lengths and counts they are given (a count
 * above a vector's length reads and writes past it): the package's R code
 * reaches them through pointer_call_checked, and other callers who want
 * the same checks call the twin `<name>_checked` through .Call. */
static const R_CMethodDef cEntries[] = {
    C_ENTRY(consistent_SIR, consistentSirTypes),
    C_ENTRY(consistent_SEIR, consistentSeirTypes),
    C_ENTRY(expLkhood_SIR, expLkhoodSirTypes),
    C_ENTRY(infRateMixLkhood_SIR, rateMixLkhoodSirTypes),
    C_ENTRY(remRateMixLkhood_SIR, rateMixLkhoodSirTypes),
    C_ENTRY(expLkhood_SEIR, expLkhoodSeirTypes),
    C_ENTRY(expLkhoodMH_SEIR, expLkhoodMHSeirTypes),
    C_ENTRY(expLkhoodMH_fSEIR, expLkhoodMHKnownLatentTypes),
    C_ENTRY(expLkhoodMH_vSEIR, expLkhoodMHKnownLatentTypes),
    C_ENTRY(gammaLkhood_SIR, slicePeriodLkhoodTypes),
    C_ENTRY(weibullLkhood_SIR, slicePeriodLkhoodTypes),
    C_ENTRY(gammaLikelihood_SIR, slicePeriodLikelihoodTypes),
    C_ENTRY(weibullLikelihood_SIR, slicePeriodLikelihoodTypes),
    C_ENTRY(gammaLikelihood_fSEIR, expLkhoodMHKnownLatentTypes),
    C_ENTRY(weibullLikelihood_fSEIR, expLkhoodMHKnownLatentTypes),
    {NULL, NULL, 0, NULL}
};

// R rejects a .Call to a registered routine with a different number of arguments. It reads the
// table up to the NULL row, so new entries go above that row.
static const R_CallMethodDef callEntries[] = {
    CALL_ENTRY(expMH_SIR, 9),
    CALL_ENTRY(expMH_SEIR, 9),
    CALL_ENTRY(expMH_fSEIR, 9),
    CALL_ENTRY(expMH_vSEIR, 9),
    CALL_ENTRY(gammaMH_SIR, 9),
    CALL_ENTRY(weibullMH_SIR, 9),
    CALL_ENTRY(gammaMH_SIRars, 9),
    CALL_ENTRY(weibullMH_SIRars, 9),
    CALL_ENTRY(gammaMH_fSEIR, 9),
    CALL_ENTRY(weibullMH_fSEIR, 9),
    CALL_ENTRY(pointer_call_checked, 2),
    CALL_ENTRY(consistent_SIR_checked, 9),
    CALL_ENTRY(consistent_SEIR_checked, 11),
    CALL_ENTRY(expLkhood_SIR_checked, 11),
    CALL_ENTRY(infRateMixLkhood_SIR_checked, 11),
    CALL_ENTRY(remRateMixLkhood_SIR_checked, 11),
    CALL_ENTRY(expLkhood_SEIR_checked, 13),
    CALL_ENTRY(expLkhoodMH_SEIR_checked, 16),
    CALL_ENTRY(expLkhoodMH_fSEIR_checked, 15),
    CALL_ENTRY(expLkhoodMH_vSEIR_checked, 15),
    CALL_ENTRY(gammaLkhood_SIR_checked, 11),
    CALL_ENTRY(weibullLkhood_SIR_checked, 11),
    CALL_ENTRY(gammaLikelihood_SIR_checked, 13),
    CALL_ENTRY(weibullLikelihood_SIR_checked, 13),
    CALL_ENTRY(gammaLikelihood_fSEIR_checked, 15),
    CALL_ENTRY(weibullLikelihood_fSEIR_checked, 15),
    CALL_ENTRY(feasible_SIR, 3),
    CALL_ENTRY(feasible_SEIR, 4),
    CALL_ENTRY(arms_seed_set, 1),
    CALL_ENTRY(gammaRight, 4),
    CALL_ENTRY(gammaLeft, 4),
    CALL_ENTRY(labelledSIRChain, 5),
    CALL_ENTRY(labelledChunk, 4),
    CALL_ENTRY(labelledChainState, 1),
    CALL_ENTRY(labelledInterrupt, 0),
    CALL_ENTRY(labelledLoglikSIR, 5),
    CALL_ENTRY(labelledSEIRChain, 5),
    CALL_ENTRY(labelledOngoingSIRChain, 5),
    CALL_ENTRY(labelledOngoingUnremoved, 1),
    CALL_ENTRY(labelledOngoingLoglikSIR, 7),
    CALL_ENTRY(labelledLoglikSEIR, 7),
    CALL_ENTRY(groupedSIRChain, 5),
    CALL_ENTRY(groupedLoglikSIR, 6),
    CALL_ENTRY(groupedSEIRChain, 5),
    CALL_ENTRY(groupedLoglikSEIR, 8),
    /* internal test hooks */
    CALL_ENTRY(arms_test_run, 11),
    CALL_ENTRY(arms_test_simple, 8),
    CALL_ENTRY(arms_test_fault, 1),
    CALL_ENTRY(trexponentialDraws, 4),
    CALL_ENTRY(trgammaDraws, 5),
    CALL_ENTRY(rateDensityDM, 7),
    CALL_ENTRY(repeat_sir_likelihood, 6),
    CALL_ENTRY(labelledMovesCheck, 6),
    CALL_ENTRY(labelledInfectorMovesCheck, 6),
    CALL_ENTRY(labelledMovesCheckSEIR, 7),
    CALL_ENTRY(labelledSeirInfectorMovesCheck, 7),
    CALL_ENTRY(run_testthat_tests, 1),
    {NULL, NULL, 0}
};

// R runs this when it loads the library and finds it by name, so the name must stay R_init_
// followed by the library name, with C linkage.
extern "C" void R_init_contagium(DllInfo *dll)
{
    // The two NULLs stand for the .Fortran and .External tables, which this library does not have.
    R_registerRoutines(dll, cEntries, callEntries, NULL, NULL);
    R_useDynamicSymbols(dll, TRUE);
    /* For native code of other packages: R_GetCCallable("contagium", ...) */
    R_RegisterCCallable("contagium", "arms", NATIVE(arms));
    // A caller gets back an untyped DL_FUNC and casts it to the signature it expects. Nothing
    // compares the two, so a changed parameter list breaks packages built against the old one
    // without a message.
    R_RegisterCCallable("contagium", "arms_simple", NATIVE(arms_simple));
    R_RegisterCCallable("contagium", "trexponential", NATIVE(trexponential));
    R_RegisterCCallable("contagium", "trgamma", NATIVE(trgamma));
    // This has the same C type as trexponential, three doubles in and one out, but takes shape,
    // rate and truncation point where that one takes two bounds and a rate. A mixed-up name would
    // still compile and run.
    R_RegisterCCallable("contagium", "gamma_right", NATIVE(gamma_right));
    R_RegisterCCallable("contagium", "gamma_left", NATIVE(gamma_left));
    // Both have the LogDensityFn form, so a caller can pass the fetched pointer to arms or
    // steppingOut with a RateDensityData as the data.
    R_RegisterCCallable("contagium", "infectionDM", NATIVE(infectionDM));
    R_RegisterCCallable("contagium", "removalDM", NATIVE(removalDM));
    // Used as a pair: the L and R written here go by value into steppingOutShrinkage, with the
    // same y, data and f.
    R_RegisterCCallable("contagium", "steppingOut", NATIVE(steppingOut));
    R_RegisterCCallable("contagium", "steppingOutShrinkage",
                        NATIVE(steppingOutShrinkage));
    R_RegisterCCallable("contagium", "doubling", NATIVE(doubling));
    R_RegisterCCallable("contagium", "doublingShrinkage",
                        NATIVE(doublingShrinkage));
    // The ARS forms take the shape by value and return the log density itself, as arms and the
    // slice routines expect.
    R_RegisterCCallable("contagium", "gammaShapelkhoodARS",
                        NATIVE(gammaShapelkhoodARS));
    R_RegisterCCallable("contagium", "weiShapelkhoodARS",
                        NATIVE(weiShapelkhoodARS));
    // The signature is that of R's optimfn, so the pointer can serve as the objective of R's
    // C-level minimisers such as vmmin.
    R_RegisterCCallable("contagium", "gammaShapelkhood",
                        NATIVE(gammaShapelkhood));
    R_RegisterCCallable("contagium", "weiShapelkhood",
                        NATIVE(weiShapelkhood));
    // Matches R's optimgr type and belongs with gammaShapelkhood: both refer to the negated log
    // density, so they can be passed together.
    R_RegisterCCallable("contagium", "gammaFderivShape",
                        NATIVE(gammaFderivShape));
    R_RegisterCCallable("contagium", "weiFderivShape",
                        NATIVE(weiFderivShape));
    // The C type equals that of the ARS forms, but the value is a second derivative of the log
    // density, so it is no substitute for them in a sampler.
    R_RegisterCCallable("contagium", "gammaSderivShape",
                        NATIVE(gammaSderivShape));
    R_RegisterCCallable("contagium", "weiSderivShape",
                        NATIVE(weiSderivShape));
}
