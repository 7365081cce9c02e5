#include "period_split.h"

#include <cmath>

namespace contagium {
namespace labelled {

namespace {
/* Below this |kappa t| the split is uniform to double precision. */
const double UNIFORM_BELOW = 1e-12;

/* log((1 - exp(-x)) / x), for any real x. */
double log_relative_mass(double x)
{
    if (std::fabs(x) < UNIFORM_BELOW) return -x / 2;
    if (x > 0) return std::log(-std::expm1(-x)) - std::log(x);
    /* (exp(-x) - 1) / -x with -x large: exp(-x) dominates. */
    if (x < -30) return -x + std::log1p(-std::exp(x)) - std::log(-x);
    return std::log(std::expm1(-x)) - std::log(-x);
}
}

double log_hypoexponential(double t, double delta, double gamma)
{
    /* delta gamma exp(-gamma t) t (1 - exp(-kappa t)) / (kappa t). */
    return std::log(delta) + std::log(gamma) - gamma * t + std::log(t) +
           log_relative_mass((delta - gamma) * t);
}

SplitQuantile split_quantile(double l, double t, double kappa)
{
    if (kappa < 0) {
        /* t - l is then a truncated exponential of rate -kappa. */
        const SplitQuantile q = split_quantile(t - l, t, -kappa);
        return {q.upper, q.lower};
    }
    if (kappa * t < UNIFORM_BELOW) return {l / t, (t - l) / t};
    const double mass = -std::expm1(-kappa * t);
    const double lower = -std::expm1(-kappa * l) / mass;
    const double upper =
        std::exp(-kappa * l) * -std::expm1(-kappa * (t - l)) / mass;
    return {lower, upper};
}

double split_at_quantile(SplitQuantile q, double t, double kappa)
{
    if (kappa < 0) {
        return t - split_at_quantile({q.upper, q.lower}, t, -kappa);
    }
    if (kappa * t < UNIFORM_BELOW) {
        return q.lower <= 0.5 ? q.lower * t : t - q.upper * t;
    }
    if (q.lower <= 0.5) {
        return -std::log1p(q.lower * std::expm1(-kappa * t)) / kappa;
    }
    /* From the top: t - l solves exp(kappa (t - l)) - 1 =
     * upper (exp(kappa t) - 1). */
    double rest;
    if (kappa * t < 700) {
        rest = std::log1p(q.upper * std::expm1(kappa * t)) / kappa;
    } else {
        /* 1 + upper (exp(kappa t) - 1) = exp(x) + lower. */
        const double x = std::log(q.upper) + kappa * t;
        rest = x > 30 ? (x + std::log1p(q.lower * std::exp(-x))) / kappa
                      : std::log(std::exp(x) + q.lower) / kappa;
    }
    return t - rest;
}

}  // namespace labelled
}  // namespace contagium
