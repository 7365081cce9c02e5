/*
 * labelled_seir_mcmc: one run of the labelled SEIR sampler.
 * Inputs, checked and coerced by seir_mcmc() in R (R/labelled_seir.R):
 *   removal     double n, the removal times (shifted; any order)
 *   population  integer N >= n
 *   model       double c(latent family, latent rate estimated, latent
 *               shape estimated, latent rate, latent shape, infectious
 *               family): families 0 exponential, 1 gamma, 2 Weibull,
 *               3 fixed (the latent rate slot then holds the length)
 *   priors      double 10: gamma c(shape, rate) of beta, latent rate,
 *               latent shape, infectious rate, infectious shape
 *   state       list(infection, onset, beta, latent_rate, latent_shape,
 *               rate, shape): a possible history and the parameters
 *   run         integer c(iterations, burn_in, thin)
 *   keep_times  logical
 * Returns list(chains = matrix with columns beta, latent_rate,
 * latent_shape, rate, shape, loglik; infection_mean, onset_mean;
 * infection_draws, onset_draws (kept draws x cases, or NULL); proposed,
 * accepted (joint moves, latent-period moves); state, the final state in
 * the form of `state`). Every C++ object lives inside the try block; R
 * errors are raised after it has closed.
 */
#include <R.h>
#include <Rinternals.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <exception>
#include <vector>

#include "seir_book.h"
#include "seir_run.h"
#include "r_random.h"

namespace {

using namespace contagium::labelled;

// Returns the first entry with this name, still owned by the list, so it needs no PROTECT of its
// own while the list is protected. A list without names or without the entry gives R_NilValue,
// which is_double() rejects, so one expression both looks up and checks.
SEXP element(SEXP list, const char* name)
{
    SEXP names = Rf_getAttrib(list, R_NamesSymbol);
    if (TYPEOF(names) != STRSXP) return R_NilValue;
    for (R_xlen_t k = 0; k < Rf_xlength(list); ++k)
        if (std::strcmp(CHAR(STRING_ELT(names, k)), name) == 0)
            return VECTOR_ELT(list, k);
    return R_NilValue;
}

bool is_double(SEXP x, R_xlen_t length)
{
    return TYPEOF(x) == REALSXP && Rf_xlength(x) == length;
}

// The cast accepts any number, so the codes must have been checked beforehand.
PeriodFamily family_of(double code)
{
    return static_cast<PeriodFamily>(static_cast<int>(code));
}

// Pairs lie end to end: prior k is p[2k], p[2k + 1], so k = 4 reads the last two of the ten
// values.
GammaPrior prior_at(const double* p, int k)
{
    return GammaPrior{p[2 * k], p[2 * k + 1]};
}

// The caller keeps x protected and passes at least k names. The label vector needs protection
// itself, because each Rf_mkChar may allocate and trigger a collection; once attached, x keeps it
// alive.
void set_names(SEXP x, const char* const* names, int k)
{
    SEXP labels = PROTECT(Rf_allocVector(STRSXP, k));
    for (int i = 0; i < k; ++i) SET_STRING_ELT(labels, i, Rf_mkChar(names[i]));
    Rf_setAttrib(x, R_NamesSymbol, labels);
    UNPROTECT(1);
}

}  // namespace

// Works in phases whose order matters: check the arguments, allocate the results, run the sampler
// inside the try block, then raise errors or assemble the list. Rf_error leaves by a long jump
// that skips destructors, so it is called only while no C++ object with a destructor is alive.
extern "C" SEXP labelled_seir_mcmc(SEXP removal, SEXP population, SEXP model,
                                   SEXP priors, SEXP state, SEXP run,
                                   SEXP keep_times)
{
    const R_xlen_t n = Rf_xlength(removal);
    if (TYPEOF(removal) != REALSXP || n < 1)
        Rf_error("removal must be a double vector of positive length");
    // NA_integer_ is the smallest int, so it fails this comparison too.
    if (TYPEOF(population) != INTSXP || Rf_length(population) != 1 ||
        INTEGER(population)[0] < n)
        Rf_error("population must be an integer at least the number of cases");
    if (!is_double(model, 6)) Rf_error("model must be a double vector of 6");
    if (!is_double(priors, 10)) Rf_error("priors must be a double vector of 10");
    // Burn-in below the iterations and thin of at least 1 keep the division for `kept` defined and
    // its result non-negative.
    if (TYPEOF(run) != INTSXP || Rf_length(run) != 3 || INTEGER(run)[0] < 1 ||
        INTEGER(run)[1] < 0 || INTEGER(run)[2] < 1 ||
        INTEGER(run)[1] >= INTEGER(run)[0])
        Rf_error("run must be integer c(iterations, burn_in, thin)");
    if (TYPEOF(keep_times) != LGLSXP || Rf_length(keep_times) != 1)
        Rf_error("keep_times must be TRUE or FALSE");
    if (TYPEOF(state) != VECSXP) Rf_error("state must be a list");
    const char* scalars[] = {"beta", "latent_rate", "latent_shape", "rate",
                             "shape"};
    if (!is_double(element(state, "infection"), n) ||
        !is_double(element(state, "onset"), n))
        Rf_error("state must hold infection and onset times, one per case");
    // Once these checks have passed, the try block can read every entry of `state` through REAL()
    // without testing again.
    for (const char* name : scalars)
        if (!is_double(element(state, name), 1))
            Rf_error("state$%s must be a single double", name);
    const double* m = REAL(model);
    // Truncated exactly as family_of() does, so the codes tested are the ones used later. A
    // Weibull latent period (2) and a fixed infectious period (3) are refused.
    const int codes[] = {static_cast<int>(m[0]), static_cast<int>(m[5])};
    if (!(codes[0] == 0 || codes[0] == 1 || codes[0] == 3) ||
        !(codes[1] >= 0 && codes[1] <= 2))
        Rf_error("model has unknown period families");

    // NA in a logical is neither TRUE nor FALSE, and the comparison reads it as not keeping.
    const bool keep = LOGICAL(keep_times)[0] == TRUE;
    // Integer division drops an incomplete last stretch: 1000 iterations, burn-in 100 and thin 7
    // keep 900 / 7 = 128 draws. A thin longer than what follows burn-in gives 0 and a matrix
    // without rows.
    const R_xlen_t kept =
        (INTEGER(run)[0] - INTEGER(run)[1]) / INTEGER(run)[2];
    // Every R object of the result is made before any C++ object, so that
    // no allocation can jump over a destructor.
    SEXP chains = PROTECT(Rf_allocMatrix(REALSXP, kept, seir_chain_columns));
    SEXP infection_mean = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP onset_mean = PROTECT(Rf_allocVector(REALSXP, n));
    // R_NilValue is protected as well when draws are not kept, so the number of PROTECTs, and the
    // UNPROTECT at the end, is the same either way.
    SEXP infection_draws =
        PROTECT(keep ? Rf_allocMatrix(REALSXP, kept, n) : R_NilValue);
    SEXP onset_draws =
        PROTECT(keep ? Rf_allocMatrix(REALSXP, kept, n) : R_NilValue);
    SEXP proposed = PROTECT(Rf_allocVector(REALSXP, 2));
    SEXP accepted = PROTECT(Rf_allocVector(REALSXP, 2));
    SEXP final_infection = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP final_onset = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP final_values = PROTECT(Rf_allocVector(REALSXP, 5));

    // Both outlive the try block, so the outcome can be reported after the C++ objects are
    // destroyed.
    char failure[256] = "";
    bool completed = false;
    try {
        SeirModel seir;
        seir.population = INTEGER(population)[0];
        seir.latent_rate_estimated = m[1] != 0;
        seir.latent_shape_estimated = m[2] != 0;
        const double* p = REAL(priors);
        seir.priors = SeirPriors{prior_at(p, 0), prior_at(p, 1),
                                 prior_at(p, 2), prior_at(p, 3),
                                 prior_at(p, 4)};
        SeirParameters parameters;
        parameters.beta = REAL(element(state, "beta"))[0];
        // Only the families come from `model`; the starting rates and shapes come from `state`.
        parameters.latent.family = family_of(m[0]);
        parameters.latent.rate = REAL(element(state, "latent_rate"))[0];
        parameters.latent.shape = REAL(element(state, "latent_shape"))[0];
        parameters.infectious.family = family_of(m[5]);
        parameters.infectious.rate = REAL(element(state, "rate"))[0];
        parameters.infectious.shape = REAL(element(state, "shape"))[0];
        const double* i0 = REAL(element(state, "infection"));
        const double* m0 = REAL(element(state, "onset"));
        SeirBook book(std::vector<double>(REAL(removal), REAL(removal) + n),
                      std::vector<double>(i0, i0 + n),
                      std::vector<double>(m0, m0 + n), seir.population);
        // Thrown rather than raised with Rf_error, so that the book and the vectors are released
        // on the way out.
        if (!book.feasible())
            throw std::invalid_argument("the starting history is not possible");
        SeirRun settings;
        settings.iterations = INTEGER(run)[0];
        settings.burn_in = INTEGER(run)[1];
        settings.thin = INTEGER(run)[2];
        settings.keep_times = keep;
        RRandom rng;
        SeirDraws draws;
        // R's generator state must be loaded before the first draw and written back after the
        // last, or the session's random stream would not advance with the run.
        GetRNGstate();
        completed = run_seir(book, rng, seir, parameters, settings, draws,
                             r_interrupted);
        PutRNGstate();
        // Copies as many values as the source holds, so the target must be at least that long.
        // Matrices are copied flat and R reads them by column, so the draws must be laid out
        // column by column.
        auto copy = [](const std::vector<double>& from, SEXP to) {
            if (!from.empty())
                std::memcpy(REAL(to), from.data(), from.size() * sizeof(double));
        };
        copy(draws.chains, chains);
        copy(draws.infection_mean, infection_mean);
        copy(draws.onset_mean, onset_mean);
        if (keep) {
            copy(draws.infection_draws, infection_draws);
            copy(draws.onset_draws, onset_draws);
        }
        for (int k = 0; k < 2; ++k) {
            REAL(proposed)[k] = draws.proposed[k];
            REAL(accepted)[k] = draws.accepted[k];
        }
        // The final times are read from the book in case order, the order of `removal`.
        for (R_xlen_t j = 0; j < n; ++j) {
            REAL(final_infection)[j] = book.infection(j);
            REAL(final_onset)[j] = book.onset(j);
        }
        // This order must match the five parameter names in state_names below, where value k
        // becomes list entry k + 2.
        const double values[] = {parameters.beta, parameters.latent.rate,
                                 parameters.latent.shape,
                                 parameters.infectious.rate,
                                 parameters.infectious.shape};
        std::memcpy(REAL(final_values), values, sizeof values);
    } catch (const std::exception& e) {
        // The message is copied because the exception ends with its handler; snprintf cuts it to
        // fit the buffer.
        std::snprintf(failure, sizeof failure, "%s", e.what());
    } catch (...) {
        std::snprintf(failure, sizeof failure, "unknown failure");
    }
    // Tested before `completed`, which is also false after an exception; the other way round, a
    // failure would be reported as an interruption.
    if (failure[0] != '\0') Rf_error("labelled SEIR sampler: %s", failure);
    if (!completed) Rf_error("labelled SEIR sampler: interrupted");

    // Entry 0 stays NULL, so the chain matrix has column names but no row names.
    SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
    SEXP columns = PROTECT(Rf_allocVector(STRSXP, seir_chain_columns));
    const char* labels[] = {"beta", "latent_rate", "latent_shape", "rate",
                            "shape", "loglik"};
    // `labels` must have an entry for each of the seir_chain_columns columns, in the order the
    // sampler stores them.
    for (int c = 0; c < seir_chain_columns; ++c)
        SET_STRING_ELT(columns, c, Rf_mkChar(labels[c]));
    SET_VECTOR_ELT(dimnames, 1, columns);
    Rf_setAttrib(chains, R_DimNamesSymbol, dimnames);
    const char* state_names[] = {"infection", "onset", "beta", "latent_rate",
                                 "latent_shape", "rate", "shape"};
    SEXP final_state = PROTECT(Rf_allocVector(VECSXP, 7));
    SET_VECTOR_ELT(final_state, 0, final_infection);
    SET_VECTOR_ELT(final_state, 1, final_onset);
    // Each new scalar goes straight into the protected list, so no later allocation can collect
    // it.
    for (int k = 0; k < 5; ++k)
        SET_VECTOR_ELT(final_state, k + 2,
                       Rf_ScalarReal(REAL(final_values)[k]));
    set_names(final_state, state_names, 7);
    const char* result_names[] = {"chains", "infection_mean", "onset_mean",
                                  "infection_draws", "onset_draws",
                                  "proposed", "accepted", "state"};
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 8));
    // The order must match result_names. Draws that were not kept enter as NULL, so the list has
    // eight entries in both cases.
    SEXP parts[] = {chains, infection_mean, onset_mean, infection_draws,
                    onset_draws, proposed, accepted, final_state};
    for (int k = 0; k < 8; ++k) SET_VECTOR_ELT(result, k, parts[k]);
    set_names(result, result_names, 8);
    // Ten results made before the run, then dimnames, columns, final_state and result; set_names()
    // balances its own. A PROTECT added above must be counted here.
    UNPROTECT(14);
    return result;
}
