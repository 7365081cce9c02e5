/*
 * .Call entry of the labelled SIR sampler.
 *
 * labelledSIR(removals, population, model, state, run, options)
 *   removals    double[n], the cases' removal times
 *   population  double, N = susceptibles + 1
 *   model       list(period = 0 exponential | 1 gamma | 2 weibull,
 *                    priors = double[6]: beta, rate and shape gamma priors,
 *                    each (shape, rate))
 *   state       list(infectionTimes = double[n], beta, rate, shape): a
 *               possible history and the parameters to start from
 *   run         double[3]: iterations, burn-in, thin
 *   options     list(moveFraction = double, updateTimes = logical,
 *                    keepTimes = logical)
 * Returns list(beta, rate, shape, logLikelihood, infectionTimes (mean per
 * case), infectionDraws (draws x cases, or NULL), acceptanceRate (number of
 * accepted moves), proposals, finalState = list(infectionTimes, beta, rate,
 * shape)). All R memory is allocated before the engine runs; an engine
 * error or an interrupt becomes an R error once the engine's objects are
 * gone.
 */
#include <cstdio>
#include <exception>
#include <vector>

#include "r_boundary.h"
#include "sir_chain.h"
#include "sir_sampler.h"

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

}  // namespace

extern "C" SEXP labelledSIR(SEXP removals, SEXP population, SEXP model,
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
    int family = Rf_asInteger(getListElement(model, "period"));
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    SEXP priors = required_element(model, "priors", REALSXP, 6);
    for (int i = 0; i < 6; i++) {
        if (!(REAL(priors)[i] >= 0) || !R_FINITE(REAL(priors)[i])) {
            Rf_error("'priors' must be finite and non-negative");
        }
    }
    SEXP start = getListElement(state, "infectionTimes");
    check_real_vector(start, "infectionTimes", n);
    double beta = required_real(state, "beta");
    double rate = required_real(state, "rate");
    double shape = required_real(state, "shape");
    if (!(beta > 0 && rate > 0 && shape > 0)) {
        Rf_error("'beta', 'rate' and 'shape' must be positive");
    }
    check_real_vector(run, "run", 3);
    const double *r = REAL(run);
    if (!(r[0] >= 1 && r[1] >= 0 && r[2] >= 1 && r[1] < r[0] &&
          r[0] < 9e15)) {
        Rf_error("'run' must hold iterations >= 1, 0 <= burn-in < "
                 "iterations and thin >= 1");
    }
    RunLength length{(std::int64_t) r[0], (std::int64_t) r[1],
                     (std::int64_t) r[2]};
    double move_fraction = required_real(options, "moveFraction");
    if (!(move_fraction > 0 && move_fraction <= 1)) {
        Rf_error("'moveFraction' must lie in (0, 1]");
    }
    int update_times = Rf_asLogical(getListElement(options, "updateTimes"));
    int keep_times = Rf_asLogical(getListElement(options, "keepTimes"));
    if (update_times == NA_LOGICAL || keep_times == NA_LOGICAL) {
        Rf_error("'updateTimes' and 'keepTimes' must be TRUE or FALSE");
    }
    const std::int64_t kept = length.kept();
    if (keep_times && (double) kept * (double) n > 4e9) {
        Rf_error("keeping %.0f infection times is too many",
                 (double) kept * (double) n);
    }

    /* The result, allocated up front. */
    const char *names[] = {"beta", "rate", "shape", "logLikelihood",
                           "infectionTimes", "infectionDraws",
                           "acceptanceRate", "proposals", "finalState"};
    SEXP result = PROTECT(named_list(names, 9));
    for (int i = 0; i < 4; i++) {
        SET_VECTOR_ELT(result, i, Rf_allocVector(REALSXP, (R_xlen_t) kept));
    }
    SET_VECTOR_ELT(result, 4, Rf_allocVector(REALSXP, n));
    if (keep_times) {
        SET_VECTOR_ELT(result, 5,
                       Rf_allocMatrix(REALSXP, (int) kept, (int) n));
    }
    SET_VECTOR_ELT(result, 6, Rf_allocVector(REALSXP, 1));
    SET_VECTOR_ELT(result, 7, Rf_allocVector(REALSXP, 1));
    const char *state_names[] = {"infectionTimes", "beta", "rate", "shape"};
    SEXP final_state = named_list(state_names, 4);
    SET_VECTOR_ELT(result, 8, final_state);
    SET_VECTOR_ELT(final_state, 0, Rf_allocVector(REALSXP, n));
    for (int i = 1; i < 4; i++) {
        SET_VECTOR_ELT(final_state, i, Rf_allocVector(REALSXP, 1));
    }

    SirChainSink sink{REAL(VECTOR_ELT(result, 0)),
                      REAL(VECTOR_ELT(result, 1)),
                      REAL(VECTOR_ELT(result, 2)),
                      REAL(VECTOR_ELT(result, 3)),
                      REAL(VECTOR_ELT(result, 4)),
                      keep_times ? REAL(VECTOR_ELT(result, 5)) : nullptr};
    const double *p = REAL(priors);
    SirPriors sir_priors{{p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]}};
    PeriodDistribution period{static_cast<PeriodFamily>(family), rate,
                              family == 0 ? 1.0 : shape};

    char message[512] = "";
    GetRNGstate();
    try {
        std::vector<double> removal_times(REAL(removals), REAL(removals) + n);
        std::vector<double> infection_times(REAL(start), REAL(start) + n);
        SirSampler sampler(infection_times, removal_times,
                           REAL(population)[0], beta, period, sir_priors,
                           SirMoveOptions{move_fraction, update_times != 0});
        RRandom random;
        SteppingOutShapeStep shape_step;
        run_sir_chain(sampler, length, sink, random, shape_step,
                      user_interrupted);
        REAL(VECTOR_ELT(result, 6))[0] = (double) sampler.accepted();
        REAL(VECTOR_ELT(result, 7))[0] = (double) sampler.proposals();
        std::vector<double> last = sampler.index().infection_times();
        std::copy(last.begin(), last.end(),
                  REAL(VECTOR_ELT(final_state, 0)));
        REAL(VECTOR_ELT(final_state, 1))[0] = sampler.beta();
        REAL(VECTOR_ELT(final_state, 2))[0] = sampler.period().rate;
        REAL(VECTOR_ELT(final_state, 3))[0] = sampler.period().shape;
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unknown error in the "
                      "labelled SIR sampler");
    }
    PutRNGstate();
    if (message[0] != '\0') {
        UNPROTECT(1);
        Rf_error("%s", message);
    }
    UNPROTECT(1);
    return result;
}
