/*
 * Latent-period distributions of the SEIR model: exponential with a rate,
 * gamma with a shape and a rate, or one fixed length (no density: every
 * latent period equals it). Plain mathematics, callable with plain numbers.
 */
#ifndef CONTAGIUM_LABELLED_LATENT_DISTRIBUTION_H
#define CONTAGIUM_LABELLED_LATENT_DISTRIBUTION_H

#include "random_source.h"

namespace contagium {
namespace labelled {

enum class LatentFamily { exponential = 0, gamma = 1, fixed = 3 };

struct LatentDistribution {
    LatentFamily family;
    double rate;    /* exponential and gamma */
    double shape;   /* gamma; 1 otherwise */
    double length;  /* fixed */

    /* Log density at l > 0 (0 for a fixed length l, -infinity for any
     * other l); -infinity for l <= 0. */
    double log_density(double l) const;
    /* One latent period drawn from the distribution. */
    double draw(RandomSource &random) const;
    /* How many units of the rate's prior shape one period adds. */
    double rate_shape_per_case() const {
        return family == LatentFamily::gamma ? shape : 1.0;
    }
};

}  // namespace labelled
}  // namespace contagium

#endif
