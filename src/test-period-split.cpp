/* How an exponential latent and infectious period share a given time from
 * infection to removal: the quantile map that the trade move carries each
 * case's latent period by, and the density of their sum, against direct
 * numerical integration and across the ranges where the closed forms lose
 * precision (rates nearly equal, or far apart over long times). */
#include <testthat.h>

#include <cmath>
#include <vector>

#include "labelled/period_split.h"

namespace {

using namespace contagium::labelled;

/* Simpson's rule with m (even) panels. */
template <class F>
double integrate(F f, double a, double b, int m)
{
    const double h = (b - a) / m;
    double sum = f(a) + f(b);
    for (int i = 1; i < m; i++) sum += (i % 2 ? 4 : 2) * f(a + i * h);
    return sum * h / 3;
}

}  // namespace

context("labelled engine: latent and infectious shares of a period")
{
    test_that("the quantile and its inverse agree, with their complements")
    {
        const double kappas[] = {-900, -40, -1, -1e-14, 0, 1e-14, 0.3, 7, 900};
        const double times[] = {1e-3, 1, 40};
        const double fractions[] = {1e-9, 0.01, 0.3, 0.5, 0.7, 0.99,
                                    1 - 1e-9};
        for (double kappa : kappas) {
            for (double t : times) {
                for (double f : fractions) {
                    const double l = f * t;
                    const SplitQuantile q = split_quantile(l, t, kappa);
                    expect_true((q.lower >= 0 && q.upper >= 0));
                    expect_true(std::fabs(q.lower + q.upper - 1) < 1e-12);
                    /* Where both tails are representable the map is one to
                     * one; elsewhere the density is nil anyway. */
                    if (q.lower > 1e-290 && q.upper > 1e-290) {
                        const double back = split_at_quantile(q, t, kappa);
                        expect_true(std::fabs(back - l) <= 1e-9 * t);
                    }
                }
            }
        }
    }

    test_that("the quantile is the truncated exponential's distribution")
    {
        const double kappas[] = {-3, -0.2, 0.5, 4};
        for (double kappa : kappas) {
            const double t = 2.5;
            auto density = [kappa](double x) { return std::exp(-kappa * x); };
            const double mass = integrate(density, 0, t, 2000);
            for (double l : {0.1, 1.0, 2.0}) {
                const double exact = integrate(density, 0, l, 2000) / mass;
                expect_true(std::fabs(split_quantile(l, t, kappa).lower -
                                      exact) < 1e-10);
            }
        }
    }

    test_that("the density of the sum is the convolution of the periods")
    {
        /* delta, gamma, t: equal, nearly equal and far apart rates. */
        const double cases[][3] = {{0.5, 0.5, 3},     {0.5, 0.5 + 1e-13, 3},
                                   {2, 0.3, 4},       {0.3, 2, 4},
                                   {40, 0.7, 1.5},    {0.7, 40, 1.5},
                                   {0.01, 0.02, 80}};
        for (const auto &c : cases) {
            const double delta = c[0], gamma = c[1], t = c[2];
            auto joint = [&](double l) {
                return delta * std::exp(-delta * l) * gamma *
                       std::exp(-gamma * (t - l));
            };
            const double exact = integrate(joint, 0, t, 20000);
            expect_true(std::fabs(log_hypoexponential(t, delta, gamma) -
                                  std::log(exact)) < 1e-8);
        }
        /* Far apart over a long time, where exp(-kappa t) underflows: the
         * slower rate's exponential density times delta / (delta - gamma). */
        const double log_far = log_hypoexponential(50, 100, 0.5);
        const double expected = std::log(100.0 * 0.5 / 99.5) - 0.5 * 50;
        expect_true(std::fabs(log_far - expected) < 1e-12);
        const double log_far_back = log_hypoexponential(50, 0.5, 100);
        expect_true(std::fabs(log_far_back - expected) < 1e-12);
    }
}
