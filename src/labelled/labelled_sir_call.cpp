/*
 * .Call entry that sets up a chain of the labelled SIR sampler, to be run
 * in pieces by labelledChunk (labelled_chain_call.cpp).
 *
 * labelledSIRChain(removals, population, model, state, options)
 *   removals    double[n], the cases' removal times
 *   population  double, N = susceptibles + 1
 *   model       list(period = 0 exponential | 1 gamma | 2 weibull,
 *                    priors = double[6]: beta, rate and shape gamma priors,
 *                    each (shape, rate); priorKinds = optional int[3],
 *                    the scale of each (see checked_prior_kinds);
 *                    windows = optional list(earliest, latest), each
 *                    double[n]: the infection times' windows, see
 *                    windows_call.h; removalWindows likewise, the
 *                    windows of removals known only to them)
 *   state       list(infectionTimes = double[n], beta, rate, shape, and
 *               optionally steps = double[2], the tuned steps' log
 *               factors of a run it continues): a possible history and
 *               the parameters to start from
 *   options     list(moveFraction = double, adaptUntil = optional
 *                    double (iterations whose whole-history steps are
 *                    tuned, the burn-in), updateTimes = logical,
 *                    resume = double: iterations the chain has already
 *                    done, when it continues an earlier run)
 * Returns an external pointer that owns the chain until R collects it.
 * The chain records beta, rate, shape and logLikelihood, and infection
 * times; it counts one kind of move (of single infection times).
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "chain_call.h"
#include "chain_records.h"
#include "windows_call.h"

using namespace contagium::labelled;

extern "C" SEXP labelledSIRChain(SEXP removals, SEXP population,
                                 SEXP model, SEXP state, SEXP options)
{
    /* Validation: R errors here jump over nothing but R objects. */
    const R_xlen_t n = checked_cases(removals, population);
    const int family = checked_period_family(model);
    SEXP priors = checked_priors(model, 6);
    const bool is_shape[] = {false, false, true};
    int kinds[3];
    checked_prior_kinds(model, priors, is_shape, 3, kinds);
    SEXP start = getListElement(state, "infectionTimes");
    check_real_vector(start, "infectionTimes", n);
    double beta = required_real(state, "beta");
    double rate = required_real(state, "rate");
    double shape = required_real(state, "shape");
    if (!(beta > 0 && rate > 0 && shape > 0 && R_FINITE(beta) &&
          R_FINITE(rate) && R_FINITE(shape))) {
        Rf_error("'beta', 'rate' and 'shape' must be positive and finite, "
                 "got %g, %g and %g", beta, rate, shape);
    }
    const double move_fraction = checked_move_fraction(options);
    int update_times = Rf_asLogical(getListElement(options, "updateTimes"));
    if (update_times == NA_LOGICAL) {
        Rf_error("'updateTimes' must be TRUE or FALSE");
    }
    const std::int64_t resume = checked_resume(options);
    check_windows(model, "windows", n);
    check_windows(model, "removalWindows", n);
    const std::int64_t adapt_until = checked_adapt_until(options);
    SEXP steps = checked_steps(state, 2);
    const bool infector_moves =
        checked_infector_moves(options, n, INFECTOR_MOVES_FROM);

    const double *p = REAL(priors);
    SirPriors sir_priors{
        BetaPrior(p[0], p[1], kinds[0] == 1, REAL(population)[0] - 1),
        RatePrior(p[2], p[3], kinds[1] == 1),
        ShapePrior(static_cast<ShapePrior::Kind>(kinds[2]), p[4], p[5])};
    PeriodDistribution period{static_cast<PeriodFamily>(family), rate,
                              family == 0 ? 1.0 : shape};

    return chain_pointer([&] {
        std::vector<double> removal_times(REAL(removals), REAL(removals) + n);
        std::vector<double> infection_times(REAL(start), REAL(start) + n);
        auto chain = std::make_unique<SirChain>(SirSampler(
            infection_times, removal_times, REAL(population)[0], beta,
            period, sir_priors,
            SirMoveOptions{move_fraction, update_times != 0,
                           infector_moves,
                           adapt_until},
            windows_of(model, "windows", n),
            windows_of(model, "removalWindows", n)),
            sir_chain_record());
        chain->sampler().resume_after(resume);
        if (!Rf_isNull(steps)) chain->sampler().set_steps(tuned_steps(steps));
        return chain;
    });
}
