// Full conditionals of the labelled SEIR model's parameters given a
// complete history, as plain functions of the history's sufficient
// statistics.
//
// The moves of one sweep, and why each leaves the posterior invariant:
// * beta | history ~ Gamma(a + n - 1, b + P): beta enters the likelihood
//   as beta^(n-1) exp(-beta P).
// * Exponential latent rate delta ~ Gamma(a + n, b + sum L_j); gamma
//   latent rate given its shape k ~ Gamma(a + n k, b + sum L_j).
// * Exponential infectious rate ~ Gamma(a + n, b + sum D_j); gamma
//   infectious rate given shape s ~ Gamma(a + n s, b + sum D_j); Weibull
//   theta given shape s ~ Gamma(a + n, b + sum D_j^s).
// * Shapes (latent gamma, infectious gamma or Weibull) by slice sampling
//   of the log densities below, on the shape domain [0.01, 100].
// * Per case, a joint independence proposal: L' ~ f_L and D' ~ f_I from
//   their current laws, M' = R - D', I' = M' - L'. The proposal density
//   f_L(L') f_I(D') cancels the case's own period densities, so the move
//   is accepted with the ratio of the remaining terms,
//   exp(delta sum log c - beta delta P). A fixed latent period keeps
//   L' = m.
// * Per case, when the latent period is not fixed, a move of the latent
//   period alone with the onset M kept: L' ~ f_L, I' = M - L'. Only the
//   infection time moves; f_L cancels again, f_I(R - M) is unchanged, so
//   the ratio is once more that of the count and pressure terms. (Keeping
//   R - M and M fixed is the same thing, since R is observed.)
// An infeasible proposal (an infection after the earliest that finds no
// infectious case) has likelihood zero and is rejected.
#ifndef CONTAGIUM_LABELLED_SEIR_CONDITIONALS_H
#define CONTAGIUM_LABELLED_SEIR_CONDITIONALS_H

#include <vector>

namespace contagium {
namespace labelled {

struct GammaPrior {
    double shape = 0.001;
    double rate = 0.001;
};

struct GammaLaw {
    double shape;
    double rate;
};

// Gamma(prior.shape + count, prior.rate + total): the conditional of a
// rate that enters as rate^count exp(-rate * total).
inline GammaLaw conjugate(const GammaPrior& prior, double count, double total)
{
    return GammaLaw{prior.shape + count, prior.rate + total};
}

// Sums of a sample of periods that the shape densities read.
struct PeriodSums {
    double count = 0;
    double sum = 0;
    double sum_log = 0;
};

PeriodSums period_sums(const std::vector<double>& periods);

// Log full conditional, up to a constant, of the shape k of gamma periods
// of known rate: n (k log rate - lgamma k) + (k - 1) sum log d + log prior.
double gamma_shape_log_density(double k, const PeriodSums& sums, double rate,
                               const GammaPrior& prior);

// The same for the shape a of Weibull periods with survival
// exp(-theta d^a): n log a + (a - 1) sum log d - theta sum d^a + log prior.
double weibull_shape_log_density(double a, const std::vector<double>& periods,
                                 const PeriodSums& sums, double theta,
                                 const GammaPrior& prior);

}  // namespace labelled
}  // namespace contagium

#endif
