/*
 * .Call entries of the labelled SIR model with transmission layers
 * (group_layers.h).
 *
 * Layers are given as `groups`, a list with one element per layer, each
 * list(case = int[n], the 0-based group of each case, neverInfected =
 * double[G], the individuals of each group who are never infected).
 *
 * groupedSIRChain(removals, population, model, state, options)
 *   removals    double[n], the cases' removal times
 *   population  double, N: the cases and every never-infected individual
 *   model       list(period = 0 | 1 | 2, groups (above),
 *                    priors = double[6 + 2 L]: beta, rate, shape and each
 *                    layer's rate, gamma priors (shape, rate);
 *                    priorKinds = int[3 + L], 1 where a rate's prior is
 *                    on its reproduction number (see checked_prior_kinds))
 *   state       list(infectionTimes = double[n], beta, rate, shape,
 *                    layerRate1 .. layerRateL)
 *   options     list(updateTimes = logical, resume = double)
 * Returns an external pointer owning the chain, run by labelledChunk.
 *
 * groupedLoglikSIR(infections, removals, population, groups, period,
 *                  parameters)
 *   parameters  double[L + 3]: beta, each layer's rate, rate, shape
 * Returns double[L + 3]: the log-likelihood (-Inf when impossible), the
 * pressure of the community and of each layer, and 1 when the history is
 * possible (else 0).
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "chain_call.h"
#include "group_call.h"
#include "grouped_sir_chain.h"

using namespace contagium::labelled;


extern "C" SEXP groupedSIRChain(SEXP removals, SEXP population, SEXP model,
                                SEXP state, SEXP options)
{
    const R_xlen_t n = checked_cases(removals, population);
    const int family = checked_period_family(model);
    SEXP groups = getListElement(model, "groups");
    const int L = checked_layers(groups, n);
    check_layer_sizes(groups, n, REAL(population)[0]);
    SEXP priors = checked_priors(model, 6 + 2 * L);
    bool is_shape[3 + MAX_GROUP_LAYERS] = {false, false, true};
    int kinds[3 + MAX_GROUP_LAYERS];
    checked_prior_kinds(model, priors, is_shape, 3 + L, kinds);
    SEXP start = getListElement(state, "infectionTimes");
    check_real_vector(start, "infectionTimes", n);
    double rates[1 + MAX_GROUP_LAYERS];
    checked_layer_rates(state, L, rates);
    const double period_parameters[2] = {required_real(state, "rate"),
                                         required_real(state, "shape")};
    check_positive_values(period_parameters, 2, "'rate' and 'shape'");
    int update_times = Rf_asLogical(getListElement(options, "updateTimes"));
    if (update_times == NA_LOGICAL) {
        Rf_error("'updateTimes' must be TRUE or FALSE");
    }
    const std::int64_t resume = checked_resume(options);

    return chain_pointer([&] {
        const double *p = REAL(priors);
        const double N = REAL(population)[0];
        std::vector<GroupLayer> layers = layers_of(groups, n);
        GroupedSirPriors grouped_priors{
            {},
            RatePrior(p[2], p[3], kinds[1] == 1),
            ShapePrior(static_cast<ShapePrior::Kind>(kinds[2]), p[4], p[5])};
        grouped_priors.beta.emplace_back(p[0], p[1], kinds[0] == 1, N - 1);
        for (int l = 0; l < L; l++) {
            grouped_priors.beta.emplace_back(p[6 + 2 * l], p[7 + 2 * l],
                                             kinds[3 + l] == 1,
                                             layers[l].contacts(N));
        }
        PeriodDistribution period{static_cast<PeriodFamily>(family),
                                  period_parameters[0],
                                  family == 0 ? 1.0 : period_parameters[1]};
        std::vector<double> removal_times(REAL(removals), REAL(removals) + n);
        std::vector<double> infection_times(REAL(start), REAL(start) + n);
        auto chain = std::make_unique<GroupedSirChain>(
            GroupedSirSampler(infection_times, removal_times, N,
                              std::move(layers),
                              std::vector<double>(rates, rates + L + 1),
                              period, grouped_priors, update_times != 0),
            grouped_sir_chain_record(L));
        chain->sampler().resume_after(resume);
        return chain;
    });
}

extern "C" SEXP groupedLoglikSIR(SEXP infections, SEXP removals,
                                 SEXP population, SEXP groups, SEXP period,
                                 SEXP parameters)
{
    const NamedTimes times[] = {{infections, "infections"}};
    const R_xlen_t n = checked_history(times, removals, population);
    const int L = checked_layers(groups, n);
    check_layer_sizes(groups, n, REAL(population)[0]);
    check_real_vector(parameters, "parameters", L + 3);
    const int family = Rf_asInteger(period);
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    const double *p = REAL(parameters);
    check_positive_values(p, family == 0 ? L + 2 : L + 3, "'parameters'");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, L + 3));
    char message[256] = "";
    try {
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        GroupedTerms terms = grouped_terms_from_scratch(
            inf, rem, REAL(population)[0], layers_of(groups, n));
        std::vector<double> beta(p, p + L + 1);
        PeriodDistribution distribution{static_cast<PeriodFamily>(family),
                                        p[L + 1],
                                        family == 0 ? 1.0 : p[L + 2]};
        double value = grouped_infection_loglik(terms, beta);
        if (terms.feasible()) value += sir_period_loglik(inf, rem, distribution);
        REAL(out)[0] = value;
        for (int l = 0; l <= L; l++) REAL(out)[1 + l] = terms.pressure[l];
        REAL(out)[L + 2] = terms.feasible() ? 1 : 0;
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unknown error");
    }
    UNPROTECT(1);
    if (message[0] != '\0') {
        Rf_error("the grouped SIR log-likelihood could not be evaluated: %s",
                 message);
    }
    return out;
}
