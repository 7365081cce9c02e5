/*
 * .Call entry of the labelled SEIR sampler.
 *
 * labelledSEIR(removals, population, model, state, run, options)
 *   removals    double[n], the cases' removal times
 *   population  double, N = susceptibles + 1
 *   model       list(latent = 0 exponential | 1 gamma | 3 fixed,
 *                    latentEstimated = logical, latentLength = double,
 *                    period = 0 exponential | 1 gamma | 2 weibull,
 *                    priors = double[10]: gamma priors (shape, rate) of
 *                    beta, latent rate, latent shape, period rate, period
 *                    shape)
 *   state       list(infectionTimes, onsetTimes = double[n], beta,
 *                    latentRate, latentShape, rate, shape): a possible
 *                    history and the parameters to start from
 *   run         double[3]: iterations, burn-in, thin
 *   options     list(moveFraction = double, keepTimes = logical)
 * Returns list(beta, latentRate, latentShape, rate, shape, logLikelihood,
 * infectionTimes, onsetTimes (means per case), infectionDraws, onsetDraws
 * (draws x cases, or NULL), proposals and accepted (double[6]: joint,
 * latent, and the latent, windows, split and infectious scale moves), finalState (as `state`)). All R memory is
 * allocated before the engine runs; an engine error or an interrupt
 * becomes an R error once the engine's objects are gone.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "r_boundary.h"
#include "seir_chain.h"
#include "seir_sampler.h"

using namespace contagium::labelled;

namespace {

SEXP named_list(const char **names, int count)
{
    SEXP list = PROTECT(Rf_allocVector(VECSXP, count));
    SEXP nm = PROTECT(Rf_allocVector(STRSXP, count));
    for (int i = 0; i < count; i++) SET_STRING_ELT(nm, i, Rf_mkChar(names[i]));
    Rf_setAttrib(list, R_NamesSymbol, nm);
    UNPROTECT(2);
    return list;
}

double *real_slot(SEXP list, int i) { return REAL(VECTOR_ELT(list, i)); }

}  // namespace

extern "C" SEXP labelledSEIR(SEXP removals, SEXP population, SEXP model,
                             SEXP state, SEXP run, SEXP options)
{
    /* Validation: R errors here jump over nothing but R objects. */
    if (TYPEOF(removals) != REALSXP || XLENGTH(removals) < 2) {
        Rf_error("'removals' must be a double vector of at least 2 times");
    }
    const R_xlen_t n = XLENGTH(removals);
    check_real_vector(removals, "removals", n);
    if (TYPEOF(population) != REALSXP || XLENGTH(population) != 1 ||
        !(REAL(population)[0] >= (double) n)) {
        Rf_error("'population' must be a number at least the case count");
    }
    const int latent_family = Rf_asInteger(getListElement(model, "latent"));
    if (latent_family != 0 && latent_family != 1 && latent_family != 3) {
        Rf_error("'latent' must be 0, 1 or 3");
    }
    const int estimated = Rf_asLogical(getListElement(model,
                                                      "latentEstimated"));
    if (estimated == NA_LOGICAL || (estimated && latent_family == 3)) {
        Rf_error("'latentEstimated' must be TRUE or FALSE, FALSE when fixed");
    }
    const double length = required_real(model, "latentLength");
    if (latent_family == 3 && !(length > 0)) {
        Rf_error("'latentLength' must be positive");
    }
    const int family = Rf_asInteger(getListElement(model, "period"));
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    SEXP priors = required_element(model, "priors", REALSXP, 10);
    for (int i = 0; i < 10; i++) {
        if (!(REAL(priors)[i] >= 0) || !R_FINITE(REAL(priors)[i])) {
            Rf_error("'priors' must be finite and non-negative");
        }
    }
    SEXP start_infections = getListElement(state, "infectionTimes");
    SEXP start_onsets = getListElement(state, "onsetTimes");
    check_real_vector(start_infections, "infectionTimes", n);
    check_real_vector(start_onsets, "onsetTimes", n);
    const double beta = required_real(state, "beta");
    const double latent_rate = required_real(state, "latentRate");
    const double latent_shape = required_real(state, "latentShape");
    const double rate = required_real(state, "rate");
    const double shape = required_real(state, "shape");
    if (!(beta > 0 && latent_rate > 0 && latent_shape > 0 && rate > 0 &&
          shape > 0)) {
        Rf_error("'beta', 'latentRate', 'latentShape', 'rate' and 'shape' "
                 "must be positive");
    }
    check_real_vector(run, "run", 3);
    const double *r = REAL(run);
    if (!(r[0] >= 1 && r[1] >= 0 && r[2] >= 1 && r[1] < r[0] &&
          r[0] < 9e15)) {
        Rf_error("'run' must hold iterations >= 1, 0 <= burn-in < "
                 "iterations and thin >= 1");
    }
    RunLength length_of_run{(std::int64_t) r[0], (std::int64_t) r[1],
                            (std::int64_t) r[2]};
    const double move_fraction = required_real(options, "moveFraction");
    if (!(move_fraction > 0 && move_fraction <= 1)) {
        Rf_error("'moveFraction' must lie in (0, 1]");
    }
    const int keep_times = Rf_asLogical(getListElement(options, "keepTimes"));
    if (keep_times == NA_LOGICAL) Rf_error("'keepTimes' must be TRUE or FALSE");
    const std::int64_t kept = length_of_run.kept();
    if (keep_times && 2.0 * (double) kept * (double) n > 4e9) {
        Rf_error("keeping %.0f times is too many",
                 2.0 * (double) kept * (double) n);
    }

    /* The result, allocated up front. */
    const char *names[] = {"beta", "latentRate", "latentShape", "rate",
                           "shape", "logLikelihood", "infectionTimes",
                           "onsetTimes", "infectionDraws", "onsetDraws",
                           "proposals", "accepted", "finalState"};
    SEXP result = PROTECT(named_list(names, 13));
    for (int i = 0; i < 6; i++) {
        SET_VECTOR_ELT(result, i, Rf_allocVector(REALSXP, (R_xlen_t) kept));
    }
    SET_VECTOR_ELT(result, 6, Rf_allocVector(REALSXP, n));
    SET_VECTOR_ELT(result, 7, Rf_allocVector(REALSXP, n));
    if (keep_times) {
        SET_VECTOR_ELT(result, 8, Rf_allocMatrix(REALSXP, (int) kept, (int) n));
        SET_VECTOR_ELT(result, 9, Rf_allocMatrix(REALSXP, (int) kept, (int) n));
    }
    SET_VECTOR_ELT(result, 10, Rf_allocVector(REALSXP, 6));
    SET_VECTOR_ELT(result, 11, Rf_allocVector(REALSXP, 6));
    const char *state_names[] = {"infectionTimes", "onsetTimes", "beta",
                                 "latentRate", "latentShape", "rate",
                                 "shape"};
    SEXP final_state = named_list(state_names, 7);
    SET_VECTOR_ELT(result, 12, final_state);
    SET_VECTOR_ELT(final_state, 0, Rf_allocVector(REALSXP, n));
    SET_VECTOR_ELT(final_state, 1, Rf_allocVector(REALSXP, n));
    for (int i = 2; i < 7; i++) {
        SET_VECTOR_ELT(final_state, i, Rf_allocVector(REALSXP, 1));
    }

    SeirChainSink sink{real_slot(result, 0), real_slot(result, 1),
                       real_slot(result, 2), real_slot(result, 3),
                       real_slot(result, 4), real_slot(result, 5),
                       real_slot(result, 6), real_slot(result, 7),
                       keep_times ? real_slot(result, 8) : nullptr,
                       keep_times ? real_slot(result, 9) : nullptr};
    const double *p = REAL(priors);
    SeirPriors seir_priors{{p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]},
                           {p[6], p[7]}, {p[8], p[9]}};
    LatentDistribution latent{static_cast<LatentFamily>(latent_family),
                              latent_rate,
                              latent_family == 1 ? latent_shape : 1.0,
                              length};
    PeriodDistribution period{static_cast<PeriodFamily>(family), rate,
                              family == 0 ? 1.0 : shape};

    char message[512] = "";
    GetRNGstate();
    try {
        std::vector<double> removal_times(REAL(removals), REAL(removals) + n);
        std::vector<double> infections(REAL(start_infections),
                                       REAL(start_infections) + n);
        std::vector<double> onsets(REAL(start_onsets), REAL(start_onsets) + n);
        SeirSampler sampler(infections, onsets, removal_times,
                            REAL(population)[0], beta, latent, period,
                            seir_priors,
                            SeirMoveOptions{estimated != 0, move_fraction});
        RRandom random;
        SteppingOutShapeStep shape_step;
        run_seir_chain(sampler, length_of_run, sink, random, shape_step,
                       user_interrupted);
        for (int k = 0; k < 6; k++) {
            real_slot(result, 10)[k] = (double) sampler.proposals(k);
            real_slot(result, 11)[k] = (double) sampler.accepted(k);
        }
        std::vector<double> last = sampler.index().infection_times();
        std::copy(last.begin(), last.end(), real_slot(final_state, 0));
        last = sampler.index().onset_times();
        std::copy(last.begin(), last.end(), real_slot(final_state, 1));
        real_slot(final_state, 2)[0] = sampler.beta();
        real_slot(final_state, 3)[0] = sampler.latent().rate;
        real_slot(final_state, 4)[0] = sampler.latent().shape;
        real_slot(final_state, 5)[0] = sampler.period().rate;
        real_slot(final_state, 6)[0] = sampler.period().shape;
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unknown error in the "
                      "labelled SEIR sampler");
    }
    PutRNGstate();
    if (message[0] != '\0') {
        UNPROTECT(1);
        Rf_error("%s", message);
    }
    UNPROTECT(1);
    return result;
}
