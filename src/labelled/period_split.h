/*
 * How a case's time from infection to removal, t = l + d, splits into an
 * exponential latent period l (rate delta) and an exponential infectious
 * period d (rate gamma). Given t, the latent period has density
 * proportional to exp(-kappa l) on (0, t), kappa = delta - gamma (a
 * truncated exponential, increasing when kappa < 0), and t itself has the
 * hypoexponential density
 *   delta gamma (exp(-gamma t) - exp(-delta t)) / (delta - gamma).
 * Plain mathematics, careful where kappa t is near 0 or large.
 */
#ifndef CONTAGIUM_LABELLED_PERIOD_SPLIT_H
#define CONTAGIUM_LABELLED_PERIOD_SPLIT_H

namespace contagium {
namespace labelled {

/* A probability held with its complement, so that quantiles near 1 keep
 * their precision: lower = P(L <= l), upper = P(L > l). */
struct SplitQuantile {
    double lower;
    double upper;
};

/* Log density of t = l + d, for t > 0 and positive rates. */
double log_hypoexponential(double t, double delta, double gamma);

/* P(L <= l | L + D = t) for 0 < l < t. */
SplitQuantile split_quantile(double l, double t, double kappa);

/* The latent period l in [0, t] with split_quantile(l, t, kappa) = q. */
double split_at_quantile(SplitQuantile q, double t, double kappa);

}  // namespace labelled
}  // namespace contagium

#endif
