// Laws of the latent and infectious periods of the labelled SEIR model,
// as plain values with their log densities. A latent period is
// exponential (rate), of one fixed length, or gamma (shape, rate); an
// infectious period is exponential (rate), gamma (shape, rate) or Weibull
// with survival exp(-rate * d^shape).
#ifndef CONTAGIUM_LABELLED_SEIR_PERIODS_H
#define CONTAGIUM_LABELLED_SEIR_PERIODS_H

namespace contagium {
namespace labelled {

enum class PeriodFamily { exponential, gamma, weibull, fixed };

struct PeriodLaw {
    PeriodFamily family = PeriodFamily::exponential;
    double shape = 1.0;
    // The rate of an exponential or gamma law, the multiplier of d^shape
    // in a Weibull law's log survival, the length of a fixed one.
    double rate = 1.0;

    // Log density of a period d; -Inf outside the support. A fixed law has
    // no density: its periods are all equal to `rate`, scored 0.
    double log_density(double d) const;
    double mean() const;
};

}  // namespace labelled
}  // namespace contagium

#endif
