/*
 * The draws the layered SIR and SEIR samplers share: the infectious
 * period's parameters given the periods (a proposal weighed by the
 * layers' priors when those are stated on reproduction numbers), each
 * infection's layer and the rates given them, the log posterior the joint
 * scale moves weigh, and the rates and period those moves scale.
 */
#ifndef CONTAGIUM_LABELLED_LAYER_RATES_H
#define CONTAGIUM_LABELLED_LAYER_RATES_H

#include <vector>

#include "group_layers.h"
#include "model_priors.h"
#include "period_distribution.h"
#include "random_source.h"
#include "shape_step.h"

namespace contagium {
namespace labelled {

/* The period's shape (gamma, Weibull) and rate from their full
 * conditionals given the periods d; with priors on the layers'
 * reproduction numbers the draw is kept with the ratio of those priors'
 * densities at the rates beta. */
void draw_layered_period(PeriodDistribution &period,
                         const std::vector<double> &d,
                         const ShapePrior &shape_prior,
                         const RatePrior &rate_prior,
                         const std::vector<BetaPrior> &beta_priors,
                         const std::vector<double> &beta,
                         RandomSource &random, ShapeStep &shape_step);

/* How many of the infections after the first each layer caused, each
 * attributed in proportion to beta_l count(l, c); `count(l, c)` gives
 * case c's infectives in layer l (layer 0: the community). */
template <class Count>
std::vector<double> infections_by_layer(int cases,
                                        const std::vector<double> &beta,
                                        Count count, RandomSource &random)
{
    const int L = static_cast<int>(beta.size());
    std::vector<double> caused(L, 0.0);
    for (int c = 0; c < cases; c++) {
        if (count(0, c) == 0) continue;
        double hazard = 0;
        for (int l = 0; l < L; l++) hazard += beta[l] * count(l, c);
        const double u = random.uniform() * hazard;
        int l = 0;
        double below = beta[0] * count(0, c);
        while (l + 1 < L && !(u < below)) {
            l++;
            below += beta[l] * count(l, c);
        }
        caused[l]++;
    }
    return caused;
}

/* Each rate from Gamma(a_l + caused_l, b_l + P_l), its prior given the
 * mean period. */
void draw_layer_rates(std::vector<double> &beta,
                      const std::vector<BetaPrior> &priors,
                      double mean_period_now,
                      const std::vector<double> &caused,
                      const std::vector<double> &pressure,
                      RandomSource &random);

/* The log posterior up to a constant of the terms, rates, period and
 * periods d (latent periods aside). */
double layered_log_posterior(const GroupedTerms &terms,
                             const std::vector<double> &beta,
                             const PeriodDistribution &period,
                             const std::vector<double> &d,
                             const std::vector<BetaPrior> &beta_priors,
                             const RatePrior &rate_prior);

/* The joint scale move's map at s = exp(e): periods times s, the
 * period's rate over s^k (k the shape for Weibull periods, else 1) and
 * every rate over s; its log Jacobian is (n - k - layers) e. */
struct ScaledRates {
    PeriodDistribution period;
    std::vector<double> beta;
    double log_jacobian;
};
ScaledRates scaled_rates(const PeriodDistribution &period,
                         const std::vector<double> &beta, int cases,
                         double e);

}  // namespace labelled
}  // namespace contagium

#endif
