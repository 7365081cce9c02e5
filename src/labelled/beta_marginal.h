/*
 * Beta integrated out of the infection terms, for the moves of the times.
 *
 * Under a Gamma(a, b) prior the n - 1 infections after the index case
 * give
 *   integral beta^(n-1) exp(-beta P) Gamma(beta; a, b) dbeta
 *     propto (b + P)^-(a + n - 1),
 * so a move that changes the pressure from P to P + change is accepted on
 * the counts' ratio times ((b + P) / (b + P + change))^(a + n - 1), and
 * beta is drawn afresh from Gamma(a + n - 1, b + P) once the times have
 * moved. With beta held fixed instead, every move of the times would be
 * weighed at a beta tied to the pressure of the history before it, and
 * the two would drift together only slowly.
 */
#ifndef CONTAGIUM_LABELLED_BETA_MARGINAL_H
#define CONTAGIUM_LABELLED_BETA_MARGINAL_H

#include <cmath>

#include "gamma_prior.h"

namespace contagium {
namespace labelled {

class BetaMarginal {
public:
    BetaMarginal(GammaPrior prior, int cases)
        : shape_(prior.shape + cases - 1), prior_rate_(prior.rate) {}

    /* Beta's full conditional given the pressure: Gamma(shape, rate). */
    double shape() const { return shape_; }
    double rate(double pressure) const { return prior_rate_ + pressure; }
    /* A prior on R0 makes beta's prior rate follow the mean period: set
     * before the times move, with the period's parameters held. */
    void set_prior_rate(double rate) { prior_rate_ = rate; }

    /* The log of the marginal infection terms' ratio for a change of the
     * pressure, the counts aside. */
    double log_ratio(double pressure, double change) const {
        return -shape_ * std::log1p(change / rate(pressure));
    }

private:
    double shape_;
    double prior_rate_;
};

}  // namespace labelled
}  // namespace contagium

#endif
