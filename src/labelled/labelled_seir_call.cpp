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
 * (draws x cases, or NULL), proposals and accepted (double[7]: joint,
 * latent, the latent, windows, split and infectious scale moves, and
 * trade moves), finalState (as `state`)). All R memory is
 * allocated before the engine runs; an engine error or an interrupt
 * becomes an R error once the engine's objects are gone.
 */
#include <cstdio>
#include <exception>
#include <vector>

#include "chain_call.h"
#include "seir_chain.h"
#include "seir_sampler.h"

using namespace contagium::labelled;

extern "C" SEXP labelledSEIR(SEXP removals, SEXP population, SEXP model,
                             SEXP state, SEXP run, SEXP options)
{
    /* Validation: R errors here jump over nothing but R objects. */
    const R_xlen_t n = checked_cases(removals, population);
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
    const int family = checked_period_family(model);
    SEXP priors = checked_priors(model, 10);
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
    const RunLength length_of_run = checked_run(run);
    const double move_fraction = checked_move_fraction(options);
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
    for (int i = 0; i < 6; i++) allocate_real_slot(result, i, kept);
    allocate_real_slot(result, 6, n);
    allocate_real_slot(result, 7, n);
    if (keep_times) {
        SET_VECTOR_ELT(result, 8, Rf_allocMatrix(REALSXP, (int) kept, (int) n));
        SET_VECTOR_ELT(result, 9, Rf_allocMatrix(REALSXP, (int) kept, (int) n));
    }
    allocate_real_slot(result, 10, 7);
    allocate_real_slot(result, 11, 7);
    const char *state_names[] = {"infectionTimes", "onsetTimes", "beta",
                                 "latentRate", "latentShape", "rate",
                                 "shape"};
    SEXP final_state = named_list(state_names, 7);
    SET_VECTOR_ELT(result, 12, final_state);
    allocate_real_slot(final_state, 0, n);
    allocate_real_slot(final_state, 1, n);
    for (int i = 2; i < 7; i++) allocate_real_slot(final_state, i, 1);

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
        for (int k = 0; k < 7; k++) {
            real_slot(result, 10)[k] = (double) sampler.proposals(k);
            real_slot(result, 11)[k] = (double) sampler.accepted(k);
        }
        copy_times(sampler.index().infection_times(),
                   real_slot(final_state, 0));
        copy_times(sampler.index().onset_times(), real_slot(final_state, 1));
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
