/*
 * Tails of the gamma distribution with shape a and rate 1, on the log
 * scale, and their inverses: what the shape move needs to hold a period's
 * quantile fixed while the shape changes. Each tail is computed directly
 * (series below the mode, continued fraction above), so the smaller tail
 * keeps its relative accuracy far into the tails.
 */
#ifndef CONTAGIUM_LABELLED_GAMMA_TAILS_H
#define CONTAGIUM_LABELLED_GAMMA_TAILS_H

namespace contagium {
namespace labelled {

/* log P(a, x) and log Q(a, x) = log(1 - P(a, x)), x > 0. */
double log_gamma_lower(double a, double x);
double log_gamma_upper(double a, double x);

/* The x with log P(a, x) = log_p (lower = true) or log Q(a, x) = log_p. */
double gamma_tail_quantile(double a, double log_p, bool lower);

/* A quantile position of x: the log of its smaller tail, and which. */
struct TailPosition {
    double log_p;
    bool lower;
};
TailPosition gamma_tail_position(double a, double x);

}  // namespace labelled
}  // namespace contagium

#endif
