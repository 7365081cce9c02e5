/*
 * .Call entries that run a labelled chain, set up by labelledSIRChain or
 * labelledSEIRChain, piece by piece.
 *
 * labelledChunk(chain, range, run, keepTimes)
 *   chain      the external pointer holding the chain
 *   range      double[2]: the first and last iteration of this piece,
 *              numbered over the whole run from 1
 *   run        double[3]: iterations, burn-in and thin of the whole run
 *   keepTimes  logical: also return the times of every kept draw
 * Returns list(values = kept x values matrix, times = list of kept x
 * cases matrices (one per kind of time) or NULL, done = the last
 * iteration done). R's generator is read before the piece and written
 * back after it, so pieces draw what one run would. A user interrupt
 * during the piece ends it, and is raised as R's interrupt once the
 * piece's C++ objects are gone; an error R raises at the check for it (an
 * elapsed-time limit) becomes an R error the same way.
 *
 * labelledChainState(chain)
 *   Returns list(values (named), times and meanTimes (named lists, one
 *   vector per kind of time: the current times and their means over the
 *   kept draws), proposals, accepted (counts by kind of move), steps (the
 *   log factors of the tuned steps, which a continuation passes back)).
 *
 * labelledInterrupt()
 *   Raises a pending user interrupt as R's own interrupt (a condition of
 *   class "interrupt"), for the checks between pieces.
 */
#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include "chain_call.h"
#include "slice_shape_step.h"

namespace contagium {
namespace labelled {

namespace {

SEXP chain_tag()
{
    static SEXP tag = Rf_install("contagium_labelled_chain");
    return tag;
}

void delete_chain(SEXP pointer)
{
    delete static_cast<LabelledChain *>(R_ExternalPtrAddr(pointer));
    R_ClearExternalPtr(pointer);
}

SEXP real_vector(const std::vector<double> &x)
{
    SEXP v = Rf_allocVector(REALSXP, (R_xlen_t) x.size());
    copy_times(x, REAL(v));
    return v;
}

SEXP names_of(const std::vector<const char *> &names)
{
    SEXP v = PROTECT(Rf_allocVector(STRSXP, (R_xlen_t) names.size()));
    for (std::size_t i = 0; i < names.size(); i++) {
        SET_STRING_ELT(v, (R_xlen_t) i, Rf_mkChar(names[i]));
    }
    UNPROTECT(1);
    return v;
}

/* A named list of one vector per kind of time. */
SEXP times_list(const LabelledChain &chain,
                std::vector<double> (LabelledChain::*times)(int) const)
{
    const std::vector<const char *> &names = chain.time_names();
    SEXP list = PROTECT(named_list(names.data(), (int) names.size()));
    for (std::size_t t = 0; t < names.size(); t++) {
        SET_VECTOR_ELT(list, (R_xlen_t) t, real_vector((chain.*times)((int) t)));
    }
    UNPROTECT(1);
    return list;
}

/* The check inside a piece caught the user's interrupt, taking it from R;
 * signalling it again makes R's handler mark it pending, and R's check
 * then raises it. */
void raise_interrupt()
{
    std::raise(SIGINT);
    R_CheckUserInterrupt();
}

}  // namespace

SEXP new_chain_pointer()
{
    SEXP pointer = PROTECT(R_MakeExternalPtr(nullptr, chain_tag(),
                                             R_NilValue));
    R_RegisterCFinalizerEx(pointer, delete_chain, TRUE);
    UNPROTECT(1);
    return pointer;
}

void own_chain(SEXP pointer, LabelledChain *chain)
{
    R_SetExternalPtrAddr(pointer, chain);
}

LabelledChain &held_chain(SEXP pointer, const char *arg)
{
    if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrTag(pointer) !=
        chain_tag() || R_ExternalPtrAddr(pointer) == nullptr) {
        Rf_error("'%s' must be a labelled chain set up in this session",
                 arg);
    }
    return *static_cast<LabelledChain *>(R_ExternalPtrAddr(pointer));
}

}  // namespace labelled
}  // namespace contagium

using namespace contagium::labelled;

extern "C" SEXP labelledChunk(SEXP chain_pointer, SEXP range, SEXP run,
                              SEXP keep)
{
    /* Validation: R errors here jump over nothing but R objects. */
    LabelledChain &chain = held_chain(chain_pointer, "chain");
    const RunLength length = checked_run(run);
    check_real_vector(range, "range", 2);
    const double first = REAL(range)[0], last = REAL(range)[1];
    if (!(first >= 1 && first <= last && last <= (double) length.iterations) ||
        first != (double) (std::int64_t) first ||
        last != (double) (std::int64_t) last) {
        Rf_error("'range' must hold whole iterations 1 <= first <= last <= "
                 "%.0f", (double) length.iterations);
    }
    const int keep_times = Rf_asLogical(keep);
    if (keep_times == NA_LOGICAL) Rf_error("'keepTimes' must be TRUE or FALSE");
    const std::int64_t kept = length.kept_between((std::int64_t) first,
                                                  (std::int64_t) last);
    const int n = chain.cases();
    const int kinds = (int) chain.time_names().size();
    if (keep_times && (double) kinds * (double) kept * (double) n > 4e9) {
        Rf_error("keeping %.0f times is too many",
                 (double) kinds * (double) kept * (double) n);
    }

    /* The result, allocated up front. */
    const char *names[] = {"values", "times", "done"};
    SEXP result = PROTECT(named_list(names, 3));
    const int values = (int) chain.value_names().size();
    SEXP drawn = Rf_allocMatrix(REALSXP, (int) kept, values);
    SET_VECTOR_ELT(result, 0, drawn);
    SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(dimnames, 1, names_of(chain.value_names()));
    Rf_setAttrib(drawn, R_DimNamesSymbol, dimnames);
    UNPROTECT(1);
    PieceSink sink{kept, REAL(drawn), {}};
    if (keep_times) {
        const std::vector<const char *> &time_names = chain.time_names();
        SEXP times = named_list(time_names.data(), kinds);
        SET_VECTOR_ELT(result, 1, times);
        for (int t = 0; t < kinds; t++) {
            SET_VECTOR_ELT(times, t, Rf_allocMatrix(REALSXP, (int) kept, n));
            sink.times.push_back(REAL(VECTOR_ELT(times, t)));
        }
    }
    allocate_real_slot(result, 2, 1);
    double *done = real_slot(result, 2);

    SEXP classes = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(classes, 0, Rf_mkChar("interrupt"));
    SET_STRING_ELT(classes, 1, Rf_mkChar("error"));
    StopRequest stop;
    char message[512] = "";
    GetRNGstate();
    try {
        RRandom random;
        SliceShapeStep shape_step;
        done[0] = (double) chain.run(
            (std::int64_t) first, (std::int64_t) last, length, sink, random,
            shape_step, [&] { return stop_requested(classes, stop); });
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unknown error in the "
                      "labelled sampler");
    }
    PutRNGstate();
    UNPROTECT(2);
    if (message[0] != '\0') Rf_error("%s", message);
    if (stop.kind == StopRequest::error) Rf_error("%s", stop.message);
    if (stop.kind == StopRequest::interrupt) raise_interrupt();
    return result;
}

extern "C" SEXP labelledChainState(SEXP chain_pointer)
{
    const LabelledChain &chain = held_chain(chain_pointer, "chain");
    const char *names[] = {"values", "times", "meanTimes", "proposals",
                           "accepted", "steps"};
    SEXP result = PROTECT(named_list(names, 6));
    SEXP values = real_vector(chain.values());
    SET_VECTOR_ELT(result, 0, values);
    Rf_setAttrib(values, R_NamesSymbol, names_of(chain.value_names()));
    SET_VECTOR_ELT(result, 1, times_list(chain, &LabelledChain::times));
    SET_VECTOR_ELT(result, 2, times_list(chain, &LabelledChain::mean_times));
    SET_VECTOR_ELT(result, 3, real_vector(chain.proposals()));
    SET_VECTOR_ELT(result, 4, real_vector(chain.accepted()));
    SET_VECTOR_ELT(result, 5, real_vector(chain.steps()));
    UNPROTECT(1);
    return result;
}

extern "C" SEXP labelledInterrupt()
{
    R_CheckUserInterrupt();
    return R_NilValue;
}
