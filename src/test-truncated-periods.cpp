/* Periods drawn within an interval (the proposals that keep a case's
 * times within its line-list windows): the log probability of the
 * interval against R's distribution functions, and the draws' empirical
 * distribution against the restricted one, far into the tails. */
#include <testthat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "labelled/random_source.h"
#include "labelled/truncated_periods.h"

namespace {

using namespace contagium::labelled;

/* Uniforms from std::mt19937; the restricted draws use nothing else. */
class UniformSource : public RandomSource {
public:
    explicit UniformSource(unsigned seed) : engine_(seed) {}
    double uniform() override {
        // The engine yields integers from 0 to 2^32 - 1. Adding a half before dividing keeps the
        // result strictly between 0 and 1, so its logarithm is finite.
        return (static_cast<double>(engine_()) + 0.5) / 4294967296.0;
    }
    double exponential() override { return -std::log(uniform()); }
    // This and normal() exist only to complete the interface; their constant 0 is not a usable
    // variate.
    double standard_gamma(double) override { return 0; }
    double normal() override { return 0; }

private:
    // Each uniform advances this state, so the draws for one interval depend on how many were
    // taken before it.
    std::mt19937 engine_;
};

/* log P(D <= d) by R's functions. */
double log_cdf(const PeriodDistribution &p, double d)
{
    // The distribution function is 1 at infinity, so its logarithm is 0.
    if (d == std::numeric_limits<double>::infinity()) return 0;
    switch (p.family) {
    case PeriodFamily::exponential:
        // R's C functions take a scale where the period holds a rate, hence the reciprocal. The
        // last two arguments ask for the lower tail and for the log scale.
        return Rf_pexp(d, 1 / p.rate, 1, 1);
    case PeriodFamily::gamma:
        return Rf_pgamma(d, p.shape, 1 / p.rate, 1, 1);
    case PeriodFamily::weibull:
        // The Weibull survival here is exp(-rate * d^shape), while R writes exp(-(d /
        // scale)^shape), so scale = rate^(-1 / shape). With rate 0.5 and shape 2 the scale is
        // sqrt(2), and at d = 2 both exponents are 2.
        return Rf_pweibull(d, p.shape, std::pow(p.rate, -1 / p.shape), 1, 1);
    }
    return 0;
}

/* log P(D > d) by R's functions. */
double log_survival(const PeriodDistribution &p, double d)
{
    if (d == std::numeric_limits<double>::infinity()) {
        return -std::numeric_limits<double>::infinity();
    }
    switch (p.family) {
    case PeriodFamily::exponential:
        // Asking R for the upper tail directly keeps its digits far out, where one minus the
        // distribution function would round to zero.
        return Rf_pexp(d, 1 / p.rate, 0, 1);
    case PeriodFamily::gamma:
        return Rf_pgamma(d, p.shape, 1 / p.rate, 0, 1);
    case PeriodFamily::weibull:
        return Rf_pweibull(d, p.shape, std::pow(p.rate, -1 / p.shape), 0, 1);
    }
    return 0;
}

/* log(P(low <= D <= high)) from whichever tail is the smaller. */
double reference_log_mass(const PeriodDistribution &p, double low,
                          double high)
{
    const double sl = log_survival(p, low), sh = log_survival(p, high);
    // Used when low is above the median. It computes log(exp(sl) - exp(sh)) without leaving the
    // log scale: sl = -20 and sh = -20.5 give about -20.93. An infinite high makes sh -Inf and the
    // result is just sl.
    if (sl < std::log(0.5)) return sl + std::log1p(-std::exp(sh - sl));
    const double cl = log_cdf(p, low), ch = log_cdf(p, high);
    // The same subtraction on the lower tail. At low = 0, cl is -Inf and the result is ch; when
    // both ends coincide it is -Inf, a mass of zero.
    return ch + std::log1p(-std::exp(cl - ch));
}

struct Interval {
    PeriodDistribution period;
    double low;
    double high;
};

const double INF = std::numeric_limits<double>::infinity();

std::vector<Interval> intervals()
{
    const PeriodDistribution exponential{PeriodFamily::exponential, 0.5, 1};
    const PeriodDistribution gamma3{PeriodFamily::gamma, 2, 3};
    const PeriodDistribution gamma_small{PeriodFamily::gamma, 1, 0.3};
    const PeriodDistribution weibull{PeriodFamily::weibull, 0.5, 2};
    // Intervals that start at 0 or end at INF exercise the infinite logarithms, and narrow ones
    // such as 40 to 41 lie so far out that a plain difference of probabilities would lose its
    // precision.
    return {{exponential, 1, 3},   {exponential, 2, INF},
            {exponential, 0, 0.1}, {exponential, 40, 41},
            {gamma3, 0, 0.2},      {gamma3, 0.5, 2},
            {gamma3, 4, INF},      {gamma3, 12, 12.5},
            {gamma_small, 0.001, 0.01}, {gamma_small, 0, INF},
            {weibull, 1, 2},       {weibull, 3, INF},
            {weibull, 6, 6.5}};
}

}  // namespace

context("labelled engine: periods within an interval")
{
    test_that("the log probability of the interval is R's")
    {
        for (const Interval &c : intervals()) {
            const double got = log_mass_between(c.period, c.low, c.high);
            const double want = reference_log_mass(c.period, c.low, c.high);
            // The margin is relative for logs beyond 1 in size and absolute below, so an interval
            // holding all the mass, whose log is 0, can still be compared.
            expect_true(std::fabs(got - want) <= 1e-8 * std::max(1.0, std::fabs(want)));
        }
    }

    test_that("draws stay within the interval and follow its distribution")
    {
        const int n = 20000;
        // One generator serves all the intervals in turn, so reordering or adding intervals
        // changes the draws of those that follow.
        UniformSource random(20261225);
        for (const Interval &c : intervals()) {
            std::vector<double> x(n);
            for (int i = 0; i < n; i++) {
                x[i] = draw_between(c.period, c.low, c.high, random);
            }
            // Sorting puts the extremes at the two ends for the bound checks and makes x[i] the
            // point where the empirical distribution rises from i / n to (i + 1) / n.
            std::sort(x.begin(), x.end());
            expect_true(x.front() >= c.low);
            expect_true(x.back() <= c.high);
            /* Kolmogorov-Smirnov distance to the restricted distribution,
             * its distribution function from R's; 1.95 / sqrt(n) is its
             * 0.1% point. */
            const double mass = reference_log_mass(c.period, c.low, c.high);
            double distance = 0;
            // Taking every seventh point saves calls to R's functions. The distance found can only
            // be at or below the full one.
            for (int i = 0; i < n; i += 7) {
                // The mass from low up to x[i] is divided by that of the whole interval, as a
                // difference of logs. A draw equal to low gives exp(-Inf) = 0.
                const double f =
                    std::exp(reference_log_mass(c.period, c.low, x[i]) - mass);
                // The empirical distribution jumps at x[i], so the gap is measured on both sides
                // of the jump.
                distance = std::max(distance,
                                    std::max(std::fabs(f - (double) i / n),
                                             std::fabs(f - (double) (i + 1) / n)));
            }
            // For 20000 draws the limit is about 0.0138.
            expect_true(distance < 1.95 / std::sqrt((double) n));
        }
    }
}
