/*
 * .Call entry that sets up a chain of the labelled SEIR sampler, to be run
 * in pieces by labelledChunk (labelled_chain_call.cpp).
 *
 * labelledSEIRChain(removals, population, model, state, options)
 *   removals    double[n], the cases' removal times
 *   population  double, N = susceptibles + 1
 *   model       list(latent = 0 exponential | 1 gamma | 3 fixed,
 *                    latentEstimated = logical, latentLength = double,
 *                    period = 0 exponential | 1 gamma | 2 weibull,
 *                    priors = double[10]: gamma priors (shape, rate) of
 *                    beta, latent rate, latent shape, period rate, period
 *                    shape; priorKinds = optional int[5], the scale of
 *                    each (see checked_prior_kinds); onsetWindows,
 *                    infectionWindows = optional list(earliest, latest),
 *                    each double[n]: windows of the onsets and the
 *                    infections, see windows_call.h; removalWindows
 *                    likewise, the windows of removals known only to them)
 *   state       list(infectionTimes, onsetTimes = double[n], beta,
 *                    latentRate, latentShape, rate, shape, and optionally
 *                    steps = double[5], the tuned steps' log factors of a
 *                    run it continues): a possible history and the
 *                    parameters to start from
 *   options     list(moveFraction = double, adaptUntil = optional
 *                    double (iterations whose whole-history steps are
 *                    tuned, the burn-in), infectorMoves = logical (NA or
 *                    absent: from INFECTOR_MOVES_FROM cases), resume =
 *                    double: iterations the chain has already done, when
 *                    it continues an earlier run)
 * Returns an external pointer that owns the chain until R collects it.
 * The chain records beta, latentRate, latentShape, rate, shape and
 * logLikelihood, and infection and onset times; it counts eight kinds of
 * moves: joint, latent, the latent, windows, split and infectious scale
 * moves, trade moves and index-case moves.
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "chain_call.h"
#include "chain_records.h"
#include "windows_call.h"

using namespace contagium::labelled;

extern "C" SEXP labelledSEIRChain(SEXP removals, SEXP population,
                                  SEXP model, SEXP state, SEXP options)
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
    const bool is_shape[] = {false, false, true, false, true};
    int kinds[5];
    checked_prior_kinds(model, priors, is_shape, 5, kinds);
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
          shape > 0 && R_FINITE(beta) && R_FINITE(latent_rate) &&
          R_FINITE(latent_shape) && R_FINITE(rate) && R_FINITE(shape))) {
        Rf_error("'beta', 'latentRate', 'latentShape', 'rate' and 'shape' "
                 "must be positive and finite, got %g, %g, %g, %g and %g",
                 beta, latent_rate, latent_shape, rate, shape);
    }
    const double move_fraction = checked_move_fraction(options);
    const std::int64_t resume = checked_resume(options);
    const std::int64_t adapt_until = checked_adapt_until(options);
    SEXP steps = checked_steps(state, 5);
    const bool infector_moves =
        checked_infector_moves(options, n, INFECTOR_MOVES_FROM);
    check_windows(model, "onsetWindows", n);
    check_windows(model, "infectionWindows", n);
    check_windows(model, "removalWindows", n);

    const double *p = REAL(priors);
    SeirPriors seir_priors{
        BetaPrior(p[0], p[1], kinds[0] == 1, REAL(population)[0] - 1),
        RatePrior(p[2], p[3], kinds[1] == 1),
        ShapePrior(static_cast<ShapePrior::Kind>(kinds[2]), p[4], p[5]),
        RatePrior(p[6], p[7], kinds[3] == 1),
        ShapePrior(static_cast<ShapePrior::Kind>(kinds[4]), p[8], p[9])};
    LatentDistribution latent{static_cast<LatentFamily>(latent_family),
                              latent_rate,
                              latent_family == 1 ? latent_shape : 1.0,
                              length};
    PeriodDistribution period{static_cast<PeriodFamily>(family), rate,
                              family == 0 ? 1.0 : shape};

    return chain_pointer([&] {
        std::vector<double> removal_times(REAL(removals), REAL(removals) + n);
        std::vector<double> infections(REAL(start_infections),
                                       REAL(start_infections) + n);
        std::vector<double> onsets(REAL(start_onsets), REAL(start_onsets) + n);
        auto chain = std::make_unique<SeirChain>(SeirSampler(
            infections, onsets, removal_times, REAL(population)[0], beta,
            latent, period, seir_priors,
            SeirMoveOptions{estimated != 0, move_fraction,
                            infector_moves,
                            adapt_until},
            windows_of(model, "onsetWindows", n),
            windows_of(model, "infectionWindows", n),
            windows_of(model, "removalWindows", n)),
            seir_chain_record());
        chain->sampler().resume_after(resume);
        if (!Rf_isNull(steps)) chain->sampler().set_steps(tuned_steps(steps));
        return chain;
    });
}
