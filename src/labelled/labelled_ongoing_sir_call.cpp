/*
 * .Call entries of the labelled SIR sampler for an outbreak observed until
 * a time T before its end (ongoing_sir_sampler.h).
 *
 * labelledOngoingSIRChain(removals, population, model, state, options)
 *   as labelledSIRChain (labelled_sir_call.cpp), and
 *   model    also observedUntil = double T, at or after every removal
 *   state    also unremovedTimes = double[m], the infection times of the
 *            cases not yet removed, each before T
 *   options  jumpFraction = double >= 0: additions and deletions of
 *            unremoved cases per iteration are 1 + that times the removed cases
 * Returns the external pointer holding the chain, run by labelledChunk.
 * Its recorded values are beta, rate, shape, unremoved (the number m) and
 * logLikelihood; it counts two kinds of move: of single infection times,
 * and additions or deletions.
 *
 * labelledOngoingUnremoved(chain)
 *   Returns list(draws = the unremoved cases' infection times of every
 *   kept draw so far, one draw after the other; current = those of the
 *   chain's current state).
 *
 * labelledOngoingLoglikSIR(infections, removals, unremoved, until,
 *                          population, period, parameters)
 *   infections, removals  double[n], the removed cases
 *   unremoved             double[m], the unremoved cases' infections
 *   until                 double T
 *   population, period, parameters as labelledLoglikSIR
 * Returns double[4]: the log-likelihood (unremoved_periods.h; -Inf for an
 * impossible history), the pressure up to T, the sum of log infective
 * counts and the number of zero counts.
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "chain_call.h"
#include "ongoing_sir_chain.h"

using namespace contagium::labelled;

extern "C" SEXP labelledOngoingSIRChain(SEXP removals, SEXP population,
                                        SEXP model, SEXP state, SEXP options)
{
    /* Validation: R errors here jump over nothing but R objects. */
    const R_xlen_t n = checked_cases(removals, population);
    const int family = checked_period_family(model);
    SEXP priors = checked_priors(model, 6);
    const bool is_shape[] = {false, false, true};
    int kinds[3];
    checked_prior_kinds(model, priors, is_shape, 3, kinds);
    const double until = required_real(model, "observedUntil");
    SEXP start = getListElement(state, "infectionTimes");
    check_real_vector(start, "infectionTimes", n);
    SEXP unremoved = getListElement(state, "unremovedTimes");
    check_real_vector(unremoved, "unremovedTimes", -1);
    if ((double) n + (double) XLENGTH(unremoved) > REAL(population)[0]) {
        Rf_error("'unremovedTimes' holds more cases than the population "
                 "leaves");
    }
    double beta = required_real(state, "beta");
    double rate = required_real(state, "rate");
    double shape = required_real(state, "shape");
    if (!(beta > 0 && rate > 0 && shape > 0)) {
        Rf_error("'beta', 'rate' and 'shape' must be positive, got %g, %g "
                 "and %g", beta, rate, shape);
    }
    int update_times = Rf_asLogical(getListElement(options, "updateTimes"));
    if (update_times == NA_LOGICAL) {
        Rf_error("'updateTimes' must be TRUE or FALSE");
    }
    const double jump_fraction = required_real(options, "jumpFraction");
    if (!(jump_fraction >= 0)) Rf_error("'jumpFraction' must be at least 0");
    const std::int64_t resume = checked_resume(options);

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
        std::vector<double> unremoved_times(
            REAL(unremoved), REAL(unremoved) + XLENGTH(unremoved));
        auto chain = std::make_unique<OngoingSirChain>(OngoingSirSampler(
            infection_times, removal_times, unremoved_times, until,
            REAL(population)[0], beta, period, sir_priors,
            OngoingMoveOptions{update_times != 0, jump_fraction}));
        chain->sampler().resume_after(resume);
        return chain;
    });
}

extern "C" SEXP labelledOngoingUnremoved(SEXP chain_pointer)
{
    LabelledChain &chain = held_chain(chain_pointer, "chain");
    OngoingSirChain *ongoing = dynamic_cast<OngoingSirChain *>(&chain);
    if (ongoing == nullptr) {
        Rf_error("'chain' must be a chain of an outbreak observed until a "
                 "given time");
    }
    const std::vector<double> &draws = ongoing->unremoved_draws();
    const std::vector<double> current = ongoing->sampler().unremoved_times();
    const char *names[] = {"draws", "current"};
    SEXP out = PROTECT(named_list(names, 2));
    allocate_real_slot(out, 0, (R_xlen_t) draws.size());
    copy_times(draws, real_slot(out, 0));
    allocate_real_slot(out, 1, (R_xlen_t) current.size());
    copy_times(current, real_slot(out, 1));
    UNPROTECT(1);
    return out;
}

extern "C" SEXP labelledOngoingLoglikSIR(SEXP infections, SEXP removals,
                                         SEXP unremoved, SEXP until,
                                         SEXP population, SEXP period,
                                         SEXP parameters)
{
    const NamedTimes times[] = {{infections, "infections"}};
    const R_xlen_t n = checked_history(times, removals, population);
    check_real_vector(unremoved, "unremoved", -1);
    check_real_vector(until, "until", 1);
    if ((double) n + (double) XLENGTH(unremoved) > REAL(population)[0]) {
        Rf_error("'unremoved' holds more cases than the population leaves");
    }
    check_real_vector(parameters, "parameters", 3);
    const int family = Rf_asInteger(period);
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    const double *p = REAL(parameters);
    check_positive_values(p, family == 0 ? 2 : 3, "'parameters'");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, 4));
    bool failed = false;
    try {
        OngoingHistory history{
            std::vector<double>(REAL(infections), REAL(infections) + n),
            std::vector<double>(REAL(removals), REAL(removals) + n),
            std::vector<double>(REAL(unremoved),
                                REAL(unremoved) + XLENGTH(unremoved)),
            REAL(until)[0], REAL(population)[0]};
        PeriodDistribution distribution{static_cast<PeriodFamily>(family),
                                        p[1], family == 0 ? 1.0 : p[2]};
        const SirTerms terms = ongoing_sir_terms(history);
        REAL(out)[0] = ongoing_sir_loglik(history, distribution, p[0]);
        REAL(out)[1] = terms.pressure;
        REAL(out)[2] = terms.sum_log_counts;
        REAL(out)[3] = terms.zero_counts;
    } catch (...) {
        failed = true;
    }
    UNPROTECT(1);
    if (failed) Rf_error("the likelihood could not be computed");
    return out;
}
