/*
 * The priors of the labelled engines, each on the scale a user states it
 * and read by the moves on the scale they sample.
 *
 *   BetaPrior   Gamma(a, b) on beta, or Gamma(a, b) on R0 = beta S m with
 *               m the mean infectious period: then beta given the period
 *               is Gamma(a, b S m), still conjugate for beta, and every
 *               move of the period's parameters weighs that density.
 *   RatePrior   Gamma(a, b) on the period rate, or InvGamma(a, s) on the
 *               mean period: then the rate given the shape k is
 *               Gamma(a, b(k)) with b(k) = s (exponential), s / k (gamma,
 *               so the mean k / rate is InvGamma(a, s) exactly) or
 *               (s / Gamma(1 + 1/k))^k (Weibull: the mean's k-th power
 *               is InvGamma(a, s^k), InvGamma(a, s) at k = 1). The rate
 *               stays conjugate given the shape; moves of the shape weigh
 *               b(k)^a.
 *   ShapePrior  Gamma(a, b) on the shape, or LogNormal(mu, sigma) on the
 *               period's coefficient of variation (1 / sqrt(k) for gamma
 *               periods, sqrt(Gamma(1 + 2/k) / Gamma(1 + 1/k)^2 - 1) for
 *               Weibull ones), with its Jacobian.
 *
 * Plain mathematics: every density is a log density up to constants that
 * do not depend on the parameters the moves change.
 */
#ifndef CONTAGIUM_LABELLED_MODEL_PRIORS_H
#define CONTAGIUM_LABELLED_MODEL_PRIORS_H

#include "gamma_prior.h"
#include "period_distribution.h"

namespace contagium {
namespace labelled {

/* The mean of a period distribution (the latent ones use the gamma
 * family's formula with their own rate and shape). */
double mean_period(PeriodFamily family, double rate, double shape);
double mean_period(const PeriodDistribution &period);

/* The period's coefficient of variation at shape k, and the log of
 * |d cv / d k|. */
double period_cv(PeriodFamily family, double shape);
double log_cv_jacobian(PeriodFamily family, double shape);

/* psi(x), x > 0. */
double digamma(double x);

struct BetaPrior {
    double shape;
    double rate;
    /* The prior is on R0 = beta * susceptibles * mean period. */
    bool on_r0 = false;
    double susceptibles = 1;

    BetaPrior(double shape_, double rate_) : shape(shape_), rate(rate_) {}
    BetaPrior(GammaPrior prior) : shape(prior.shape), rate(prior.rate) {}
    BetaPrior(double shape_, double rate_, bool on_r0_, double susceptibles_)
        : shape(shape_), rate(rate_), on_r0(on_r0_),
          susceptibles(susceptibles_) {}

    /* Beta's gamma prior given the mean infectious period. */
    GammaPrior given_mean(double mean) const {
        return on_r0 ? GammaPrior{shape, rate * susceptibles * mean}
                     : GammaPrior{shape, rate};
    }
    /* log density of beta given the mean period, with the constant that
     * depends on the mean. */
    double log_density(double beta, double mean) const;
};

struct RatePrior {
    double shape;
    double rate;  /* the scale s when on_mean */
    bool on_mean = false;

    RatePrior(double shape_, double rate_) : shape(shape_), rate(rate_) {}
    RatePrior(GammaPrior prior) : shape(prior.shape), rate(prior.rate) {}
    RatePrior(double shape_, double rate_, bool on_mean_)
        : shape(shape_), rate(rate_), on_mean(on_mean_) {}

    /* The rate's gamma prior given the period's family and shape. */
    GammaPrior given_shape(PeriodFamily family, double k) const;
    /* log density of the rate given the shape, with the constant that
     * depends on the shape. */
    double log_density(PeriodFamily family, double k, double x) const;
    /* The part of log_density that depends on k alone: a log b(k), 0 for
     * a prior on the rate itself. */
    double log_constant(PeriodFamily family, double k) const;
};

struct ShapePrior {
    enum class Kind { gamma_shape = 0, lognormal_cv = 1 };
    Kind kind = Kind::gamma_shape;
    double first;
    double second;

    ShapePrior(double shape, double rate) : first(shape), second(rate) {}
    ShapePrior(GammaPrior prior) : first(prior.shape), second(prior.rate) {}
    ShapePrior(Kind kind_, double first_, double second_)
        : kind(kind_), first(first_), second(second_) {}

    /* log density of the shape k > 0. */
    double log_density(PeriodFamily family, double k) const;
};

}  // namespace labelled
}  // namespace contagium

#endif
