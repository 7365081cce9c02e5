/*
 * .Call entries of the labelled SEIR model with transmission layers
 * (group_layers.h); `groups` as for groupedSIRChain.
 *
 * groupedSEIRChain(removals, population, model, state, options)
 *   model    list(latent = 0 exponential | 1 gamma | 3 fixed,
 *                 latentEstimated = logical, latentLength = double,
 *                 period = 0 | 1 | 2, groups,
 *                 priors = double[10 + 2 L]: gamma priors (shape, rate) of
 *                 beta, latent rate, latent shape, period rate, period
 *                 shape and each layer's rate; priorKinds = int[5 + L])
 *   state    list(infectionTimes, onsetTimes = double[n], beta,
 *                 latentRate, latentShape, rate, shape,
 *                 layerRate1 .. layerRateL)
 *   options  list(resume = double)
 * Returns an external pointer owning the chain, run by labelledChunk.
 *
 * groupedLoglikSEIR(infections, onsets, removals, population, groups,
 *                   period, latent, parameters)
 *   latent      double[4]: family code (0, 1 or 3), rate, shape, length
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
#include "seir_terms.h"

using namespace contagium::labelled;

namespace {

/* The latent family code, checked (R errors only). */
int checked_latent_family(int code)
{
    // Code 2 is refused here, although it is accepted as a period family. A missing value arrives
    // as NA_INTEGER and fails the same test, so the later cast to LatentFamily sees only 0, 1 or
    // 3.
    if (code != 0 && code != 1 && code != 3) {
        Rf_error("'latent' must be 0, 1 or 3");
    }
    return code;
}

}  // namespace

// Every check that can raise an R error comes before the chain is built, and until then the
// function holds only plain values and fixed arrays, because an R error jumps out without running
// C++ destructors.
extern "C" SEXP groupedSEIRChain(SEXP removals, SEXP population, SEXP model,
                                 SEXP state, SEXP options)
{
    const R_xlen_t n = checked_cases(removals, population);
    const int latent_family =
        checked_latent_family(Rf_asInteger(getListElement(model, "latent")));
    const int estimated =
        Rf_asLogical(getListElement(model, "latentEstimated"));
    // A fixed latent period has no parameter to estimate, so family 3 with estimation switched on
    // is refused. NA is tested first because NA_LOGICAL is nonzero and would otherwise count as
    // TRUE.
    if (estimated == NA_LOGICAL || (estimated && latent_family == 3)) {
        Rf_error("'latentEstimated' must be TRUE or FALSE, FALSE when fixed");
    }
    const double length = required_real(model, "latentLength");
    // The length matters only to the fixed family, so other families may pass any value. The
    // negated comparison also refuses NaN.
    if (latent_family == 3 && !(length > 0)) {
        Rf_error("'latentLength' must be positive");
    }
    const int family = checked_period_family(model);
    SEXP groups = getListElement(model, "groups");
    const int L = checked_layers(groups, n);
    check_layer_sizes(groups, n, REAL(population)[0]);
    SEXP priors = checked_priors(model, 10 + 2 * L);
    // Positions follow the prior pairs, so 2 and 4 are the latent and period shapes. The entries
    // not listed are false, which marks every layer's parameter as a rate.
    bool is_shape[5 + MAX_GROUP_LAYERS] = {false, false, true, false, true};
    int kinds[5 + MAX_GROUP_LAYERS];
    checked_prior_kinds(model, priors, is_shape, 5 + L, kinds);
    SEXP start_infections = getListElement(state, "infectionTimes");
    SEXP start_onsets = getListElement(state, "onsetTimes");
    check_real_vector(start_infections, "infectionTimes", n);
    check_real_vector(start_onsets, "onsetTimes", n);
    double rates[1 + MAX_GROUP_LAYERS];
    checked_layer_rates(state, L, rates);
    const double parameters[4] = {
        required_real(state, "latentRate"), required_real(state, "latentShape"),
        required_real(state, "rate"), required_real(state, "shape")};
    // All four must be positive even when the chosen family ignores a shape, which is replaced by
    // 1 below.
    check_positive_values(parameters, 4,
                          "'latentRate', 'latentShape', 'rate' and 'shape'");
    const std::int64_t resume = checked_resume(options);

    // Objects that own memory are created only inside this function, after the last check above.
    return chain_pointer([&] {
        const double *p = REAL(priors);
        const double N = REAL(population)[0];
        std::vector<GroupLayer> layers = layers_of(groups, n);
        // The prior of kinds[i] has its two numbers at p[2i] and p[2i + 1]. The beta list starts
        // empty because its length depends on L.
        GroupedSeirPriors grouped_priors{
            {},
            RatePrior(p[2], p[3], kinds[1] == 1),
            ShapePrior(static_cast<ShapePrior::Kind>(kinds[2]), p[4], p[5]),
            RatePrior(p[6], p[7], kinds[3] == 1),
            ShapePrior(static_cast<ShapePrior::Kind>(kinds[4]), p[8], p[9])};
        // The community's prior must come first and the layers' follow in order, matching the
        // order of rates. N - 1 stands where a layer gives its contacts.
        grouped_priors.beta.emplace_back(p[0], p[1], kinds[0] == 1, N - 1);
        // For example, layer l = 1 reads p[12], p[13] and kinds[6].
        for (int l = 0; l < L; l++) {
            grouped_priors.beta.emplace_back(p[10 + 2 * l], p[11 + 2 * l],
                                             kinds[5 + l] == 1,
                                             layers[l].contacts(N));
        }
        // A shape of 1 makes a gamma distribution exponential, so the state's shape is used only
        // for family 1.
        LatentDistribution latent{static_cast<LatentFamily>(latent_family),
                                  parameters[0],
                                  latent_family == 1 ? parameters[1] : 1.0,
                                  length};
        PeriodDistribution period{static_cast<PeriodFamily>(family),
                                  parameters[2],
                                  family == 0 ? 1.0 : parameters[3]};
        // The times are copied because the chain outlives this call, while R may free or reuse its
        // vectors afterwards.
        SeirTimes times(
            std::vector<double>(REAL(start_infections),
                                REAL(start_infections) + n),
            std::vector<double>(REAL(start_onsets), REAL(start_onsets) + n),
            std::vector<double>(REAL(removals), REAL(removals) + n));
        // The layers are moved into the sampler here, so the loop above that asks for their
        // contacts has to run first.
        auto chain = std::make_unique<GroupedSeirChain>(
            GroupedSeirSampler(std::move(times), N, std::move(layers),
                               std::vector<double>(rates, rates + L + 1),
                               latent, estimated != 0, period,
                               grouped_priors),
            grouped_seir_chain_record(L));
        chain->sampler().resume_after(resume);
        return chain;
    });
}

extern "C" SEXP groupedLoglikSEIR(SEXP infections, SEXP onsets,
                                  SEXP removals, SEXP population,
                                  SEXP groups, SEXP period, SEXP latent,
                                  SEXP parameters)
{
    const NamedTimes times[] = {{infections, "infections"},
                                {onsets, "onsets"}};
    const R_xlen_t n = checked_history(times, removals, population);
    const int L = checked_layers(groups, n);
    check_layer_sizes(groups, n, REAL(population)[0]);
    check_real_vector(parameters, "parameters", L + 3);
    check_real_vector(latent, "latent", 4);
    const int family = Rf_asInteger(period);
    if (family < 0 || family > 2) Rf_error("'period' must be 0, 1 or 2");
    const int latent_family = checked_latent_family((int) REAL(latent)[0]);
    const double *p = REAL(parameters);
    // The exponential period ignores its shape, so that last value is left unchecked. With L = 2
    // and family 0, the first four of five parameters are tested.
    check_positive_values(p, family == 0 ? L + 2 : L + 3, "'parameters'");
    check_positive_values(REAL(latent) + 1, 3, "'latent' rate, shape and length");
    SEXP out = PROTECT(Rf_allocVector(REALSXP, L + 3));
    // An exception's text is kept here so that the R error is raised after the try block, once its
    // vectors are destroyed. An empty message means success.
    char message[256] = "";
    try {
        std::vector<double> inf(REAL(infections), REAL(infections) + n);
        std::vector<double> on(REAL(onsets), REAL(onsets) + n);
        std::vector<double> rem(REAL(removals), REAL(removals) + n);
        GroupedTerms terms = grouped_seir_terms_from_scratch(
            inf, on, rem, REAL(population)[0], layers_of(groups, n));
        // With L = 2, p[0] to p[2] are the infection rates, p[3] the period's rate and p[4] its
        // shape.
        std::vector<double> beta(p, p + L + 1);
        PeriodDistribution distribution{static_cast<PeriodFamily>(family),
                                        p[L + 1],
                                        family == 0 ? 1.0 : p[L + 2]};
        LatentDistribution latent_distribution{
            static_cast<LatentFamily>(latent_family), REAL(latent)[1],
            latent_family == 1 ? REAL(latent)[2] : 1.0, REAL(latent)[3]};
        double value = grouped_infection_loglik(terms, beta);
        // An impossible history can have times out of order, so the latent and period terms are
        // added only to a feasible one.
        if (terms.feasible()) {
            value += seir_latent_loglik(inf, on, latent_distribution) +
                     seir_period_loglik(on, rem, distribution);
        }
        REAL(out)[0] = value;
        // The bound includes L because entry 0 is the community. With L = 2 the pressures fill
        // slots 1 to 3 and the feasibility flag slot 4.
        for (int l = 0; l <= L; l++) REAL(out)[1 + l] = terms.pressure[l];
        REAL(out)[L + 2] = terms.feasible() ? 1 : 0;
    } catch (const std::exception &e) {
        std::snprintf(message, sizeof message, "%s", e.what());
    } catch (...) {
        std::snprintf(message, sizeof message, "unknown error");
    }
    UNPROTECT(1);
    if (message[0] != '\0') {
        Rf_error("the grouped SEIR log-likelihood could not be evaluated: %s",
                 message);
    }
    return out;
}
