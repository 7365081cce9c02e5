/* Shape log densities: hand-computed values, the relations between the
 * families and forms, and the derivatives against finite differences. */
#include <testthat.h>

#include <cmath>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "test-helpers.h"

namespace {

// The tolerance is relative for large b and absolute near zero: with the default, b = 0 allows
// 1e-10 and b = 99 allows 1e-8. A NaN in either argument makes the comparison false, so it fails
// the check.
bool near(double a, double b, double tolerance = 1e-10)
{
    return std::fabs(a - b) <= tolerance * (1 + std::fabs(b));
}

/* Periods 1 and 2 (from start -1, 0 to end 0, 2), theta 0.5. */
double start2[] = {-1.0, 0.0};
double end2[] = {0.0, 2.0};

/* Periods 0.5, 1.5, 2 and 0.25. */
double start4[] = {-0.5, 0.0, 1.0, 2.75};
double end4[] = {0.0, 1.5, 3.0, 3.0};

// Half-width of the central differences. Their truncation error shrinks with h squared, about
// 1e-10 here, while rounding error grows as h gets smaller, so the checks below use tolerances far
// looser than the default of near().
const double h = 1e-5;

}  // namespace

context("Shape densities: values") {

    test_that("with no periods only the prior terms remain") {
        double prior[2] = {2.5, 0.75};
        // A count of zero has to keep the densities away from the null arrays. Theta is 3 but
        // appears in neither expected value, since without periods it has nothing to multiply.
        ShapeDensityData s = {0, NULL, NULL, prior, 3.0};
        const double xs[] = {0.01, 0.5, 1.0, 7.0, 100.0};
        for (double x : xs) {
            // The Weibull family takes the pair as (shape, rate), giving (2.5 - 1) log x - 0.75 x.
            // The gamma family takes it the other way round, giving (0.75 - 1) log x - 2.5 x.
            expect_true(near(weiShapelkhoodARS(x, &s),
                             1.5 * std::log(x) - 0.75 * x));
            expect_true(near(gammaShapelkhoodARS(x, &s),
                             -0.25 * std::log(x) - 2.5 * x));
        }
    }

    test_that("hand-computed values on two periods") {
        double prior[2] = {2.0, 3.0};
        ShapeDensityData s = {2, start2, end2, prior, 0.5};
        double log2 = std::log(2.0);
        // At shape 2 the prior gives log 2 - 6, the count term 2 log 2, the log periods log 2, and
        // the powers -0.5 * (1 + 4) = -2.5. No n log theta term is included.
        expect_true(near(weiShapelkhoodARS(2.0, &s), 4 * log2 - 8.5));
        // The prior gives 2 log 2 - 4, the theta term 2 * 2 * log 0.5 = -4 log 2, the log periods
        // log 2, and the period sum -0.5 * 3 = -1.5. The log gamma term is zero at shape 2.
        expect_true(near(gammaShapelkhoodARS(2.0, &s), -log2 - 5.5));
    }

    test_that("at shape 1 the families differ by prior terms and n log theta") {
        double prior[2] = {1.7, 0.4};
        double theta = 0.7, sumD = 0.5 + 1.5 + 2.0 + 0.25;
        ShapeDensityData s = {4, start4, end4, prior, theta};
        // Shape 1 removes every term in log x and in the log periods, and the powers become the
        // periods themselves, so only the prior rate and theta * sumD are left.
        expect_true(near(weiShapelkhoodARS(1.0, &s), -0.4 - theta * sumD));
        expect_true(near(gammaShapelkhoodARS(1.0, &s),
                         4 * std::log(theta) - 1.7 - theta * sumD));
    }

    test_that("the gamma family reads its prior pair as (rate, shape)") {
        double prior[2] = {2.0, 5.0}, swapped[2] = {5.0, 2.0};
        ShapeDensityData s = {4, start4, end4, prior, 0.9};
        ShapeDensityData t = {4, start4, end4, swapped, 0.9};
        const double xs[] = {0.3, 1.0, 4.0};
        for (double x : xs) {
            /* Gamma(shape 5, rate 2) against Gamma(shape 2, rate 5). */
            double change = (4 * std::log(x) - 2 * x) -
                            (1 * std::log(x) - 5 * x);
            // Both structures hold the same periods and theta, so the likelihood parts cancel and
            // the difference is purely that of the priors. At x = 1 it is -2 + 5 = 3.
            expect_true(near(gammaShapelkhoodARS(x, &s) -
                             gammaShapelkhoodARS(x, &t), change));
        }
    }

    test_that("the objective forms negate the density and read only par[0]") {
        double prior[2] = {1.2, 2.2};
        double theta = 0.8, sumD = 4.25;
        ShapeDensityData s = {4, start4, end4, prior, theta};
        // The second and third entries are wild on purpose: a routine that read them would miss
        // the values expected at 1.9.
        double par[3] = {1.9, -5.0, 1e6};
        // Exact equality is required because the objective must be the same computation with its
        // sign changed, not merely a close one.
        expect_true(weiShapelkhood(0, par, &s) ==
                    -weiShapelkhoodARS(1.9, &s));
        // The first argument must have no influence, so 99 and 1 have to give identical results.
        expect_true(weiShapelkhood(99, par, &s) ==
                    weiShapelkhood(1, par, &s));
        // The gamma objective leaves out the period sum term, here 0.8 * 4.25 = 3.4. That term
        // does not depend on the shape, so the minimum and the gradient are unaffected.
        expect_true(near(gammaShapelkhood(7, par, &s),
                         -gammaShapelkhoodARS(1.9, &s) - theta * sumD));
    }

    test_that("a non-positive period gives a non-finite value") {
        // The second period is 1 - 1 = 0, whose logarithm is -Inf. The checks accept any
        // non-finite result, NaN included.
        double start[] = {0.0, 1.0}, end[] = {1.0, 1.0};
        double prior[2] = {1.0, 1.0};
        ShapeDensityData s = {2, start, end, prior, 1.0};
        expect_false(R_FINITE(weiShapelkhoodARS(2.0, &s)));
        expect_false(R_FINITE(gammaShapelkhoodARS(2.0, &s)));
    }
}

context("Shape densities: derivatives") {

    test_that("the gradients match finite differences of the objectives") {
        double prior[2] = {1.5, 2.5};
        ShapeDensityData s = {4, start4, end4, prior, 0.6};
        const double xs[] = {0.2, 0.9, 1.0, 2.5, 6.0};
        for (double x : xs) {
            double up[1] = {x + h}, down[1] = {x - h}, at[1] = {x};
            double grad[1];
            // The gradient routines write their result through the third argument and, like the
            // objectives, refer to the negative log density, so no sign change is needed here.
            weiFderivShape(0, at, grad, &s);
            double numeric = (weiShapelkhood(1, up, &s) -
                              weiShapelkhood(1, down, &s)) / (2 * h);
            expect_true(near(grad[0], numeric, 1e-6));
            gammaFderivShape(0, at, grad, &s);
            numeric = (gammaShapelkhood(1, up, &s) -
                       gammaShapelkhood(1, down, &s)) / (2 * h);
            expect_true(near(grad[0], numeric, 1e-6));
        }
    }

    test_that("the second derivatives match the gradients' differences") {
        double prior[2] = {1.5, 2.5};
        ShapeDensityData s = {4, start4, end4, prior, 0.6};
        const double xs[] = {0.2, 0.9, 1.0, 2.5, 6.0};
        for (double x : xs) {
            double up[1] = {x + h}, down[1] = {x - h};
            double gUp[1], gDown[1];
            /* The gradients are of the negative log density. */
            weiFderivShape(0, up, gUp, &s);
            weiFderivShape(0, down, gDown, &s);
            // The second derivative is that of the log density itself, hence the minus sign in
            // front of the difference of the gradients.
            expect_true(near(weiSderivShape(x, &s),
                             -(gUp[0] - gDown[0]) / (2 * h), 1e-5));
            gammaFderivShape(0, up, gUp, &s);
            gammaFderivShape(0, down, gDown, &s);
            expect_true(near(gammaSderivShape(x, &s),
                             -(gUp[0] - gDown[0]) / (2 * h), 1e-5));
        }
    }

    test_that("gammaSderivShape reads only the count and prior[1]") {
        double prior[2] = {1e3, 2.5};
        // The null arrays, the negative theta and the huge prior[0] would crash or spoil the
        // result if they were used. They can be ignored because the terms they enter are linear in
        // the shape and vanish on the second differentiation.
        ShapeDensityData s = {4, NULL, NULL, prior, -1.0};
        // The prior contributes -(2.5 - 1) / 1.5^2, and each of the four periods contributes one
        // trigamma term.
        expect_true(near(gammaSderivShape(1.5, &s),
                         -1.5 / 2.25 - 4 * Rf_trigamma(1.5)));
    }
}

context("Shape densities: registered for other packages") {

    test_that("the densities are reachable through R_GetCCallable") {
        const Callable routines[] = {
            CALLABLE(gammaShapelkhoodARS), CALLABLE(weiShapelkhoodARS),
            CALLABLE(gammaShapelkhood), CALLABLE(weiShapelkhood),
            CALLABLE(gammaFderivShape), CALLABLE(weiFderivShape),
            CALLABLE(gammaSderivShape), CALLABLE(weiSderivShape)};
        // Addresses are compared, so a name registered to a different routine fails even if that
        // routine would compute similar values.
        for (const Callable &r : routines)
            expect_true(contagium_callable(r.name) == r.routine);
    }
}
