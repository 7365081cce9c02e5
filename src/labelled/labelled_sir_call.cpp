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

#include "chain_call.h"
#include "sir_chain.h"
#include "sir_sampler.h"

using namespace contagium::labelled;

extern "C" SEXP labelledSIR(SEXP removals, SEXP population, SEXP model,
                            SEXP state, SEXP run, SEXP options)
{
    /* Validation: R errors here jump over nothing but R objects. */
    const R_xlen_t n = checked_cases(removals, population);
    const int family = checked_period_family(model);
    SEXP priors = checked_priors(model, 6);
    SEXP start = getListElement(state, "infectionTimes");
    check_real_vector(start, "infectionTimes", n);
    double beta = required_real(state, "beta");
    double rate = required_real(state, "rate");
    double shape = required_real(state, "shape");
    if (!(beta > 0 && rate > 0 && shape > 0)) {
        Rf_error("'beta', 'rate' and 'shape' must be positive");
    }
    const RunLength length = checked_run(run);
    const double move_fraction = checked_move_fraction(options);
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
    for (int i = 0; i < 4; i++) allocate_real_slot(result, i, kept);
    allocate_real_slot(result, 4, n);
    if (keep_times) {
        SET_VECTOR_ELT(result, 5,
                       Rf_allocMatrix(REALSXP, (int) kept, (int) n));
    }
    allocate_real_slot(result, 6, 1);
    allocate_real_slot(result, 7, 1);
    const char *state_names[] = {"infectionTimes", "beta", "rate", "shape"};
    SEXP final_state = named_list(state_names, 4);
    SET_VECTOR_ELT(result, 8, final_state);
    allocate_real_slot(final_state, 0, n);
    for (int i = 1; i < 4; i++) allocate_real_slot(final_state, i, 1);

    SirChainSink sink{real_slot(result, 0), real_slot(result, 1),
                      real_slot(result, 2), real_slot(result, 3),
                      real_slot(result, 4),
                      keep_times ? real_slot(result, 5) : nullptr};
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
        real_slot(result, 6)[0] = (double) sampler.accepted();
        real_slot(result, 7)[0] = (double) sampler.proposals();
        copy_times(sampler.index().infection_times(),
                   real_slot(final_state, 0));
        real_slot(final_state, 1)[0] = sampler.beta();
        real_slot(final_state, 2)[0] = sampler.period().rate;
        real_slot(final_state, 3)[0] = sampler.period().shape;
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
