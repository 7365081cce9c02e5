/* Slice sampling: the intervals the routines build, their use of R's
 * uniform stream, and the distribution of the draws. */
#include <testthat.h>

#include <cmath>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "contagium.h"
#include "ordered/samplers/slice_bounded.h"
#include "test-helpers.h"

namespace {

// Passed to flat() through the data pointer, so a test can choose the level of the density and
// afterwards read how many evaluations a routine spent.
struct Counted {
    int calls;
    double value;
};

/* A constant log density that counts its evaluations. */
double flat(double, void *data)
{
    Counted *c = static_cast<Counted *>(data);
    c->calls++;
    return c->value;
}

// Ignores its data, which may therefore be null. Every ordered comparison with the NaN it returns
// is false.
double not_a_number(double, void *)
{
    return R_NaN;
}

/* Normal log density with mean par[0] and sd par[1]. */
double normal(double x, void *data)
{
    // The normalising constant is omitted because slice sampling only compares the log density
    // with a level derived from the same function.
    const double *par = static_cast<const double *>(data);
    double z = (x - par[0]) / par[1];
    return -0.5 * z * z;
}

/* Log density 0 within 0.001 of the centre, -Inf elsewhere. */
double spike(double x, void *data)
{
    double centre = *static_cast<double *>(data);
    return std::fabs(x - centre) < 0.001 ? 0.0 : R_NegInf;
}

struct Moments {
    double mean, variance, low, high;
    bool allInSlice;
};

/* Runs `draws` slice updates in the library's calling order and returns
 * the moments of the chain. */
Moments run_chain(LogDensityFn f, void *data, double x, int draws,
                  bool doubled)
{
    // Starting the extremes at opposite infinities lets the first draw set both of them. The
    // averages below divide by draws, which must therefore be positive.
    double sum = 0, sumSq = 0, low = R_PosInf, high = R_NegInf;
    bool inSlice = true;
    for (int i = 0; i < draws; i++) {
        double L, R;
        // Subtracting an Exp(1) variate on the log scale is the same as multiplying the density by
        // a uniform, so y is the log of a height drawn uniformly under the density at x.
        double y = f(x, data) - exp_rand();
        if (doubled) {
            doubling(y, x, data, f, &L, &R);
            doublingShrinkage(y, &x, data, f, L, R);
        } else {
            steppingOut(y, x, data, f, &L, &R);
            steppingOutShrinkage(y, &x, data, f, L, R);
        }
        // At this point x is the new draw, while y, L and R still belong to the update that
        // produced it. Writing the test as a negated > also flags a NaN density.
        if (!(f(x, data) > y) || x < L || x > R) inSlice = false;
        sum += x;
        sumSq += x * x;
        if (x < low) low = x;
        if (x > high) high = x;
    }
    double mean = sum / draws;
    return {mean, sumSq / draws - mean * mean, low, high, inSlice};
}

}  // namespace

context("Slice sampling: stepping out") {

    test_that("a flat density gives an interval of ten widths split by J") {
        for (int s = 1; s <= 30; s++) {
            seed_r(s);
            double u = unif_rand(), v = unif_rand(), next = unif_rand();
            // J is between 0 and 9 and K takes the rest of the nine steps. For v = 0.37, J = 3 and
            // K = 6, so the interval runs from 50 - u - 3 to 51 - u + 6.
            int J = (int) std::floor(10 * v), K = 9 - J;
            // Seeding again replays the stream, so steppingOut meets the same u and v from which
            // the expected ends were computed.
            seed_r(s);
            Counted c = {0, 0.0};
            double L, R;
            steppingOut(-1.0, 50.0, &c, flat, &L, &R);
            expect_true(std::fabs(R - L - 10.0) < 1e-12);
            expect_true(std::fabs(L - (50.0 - u - J)) < 1e-12);
            expect_true(std::fabs(R - (51.0 - u + K)) < 1e-12);
            // On a flat density no end ever leaves the slice, so both step limits are used up,
            // with one evaluation for each of the J + K = 9 steps.
            expect_true(c.calls == 9);
            /* Exactly two uniforms were used. */
            expect_true(unif_rand() == next);
        }
        PutRNGstate();
    }

    test_that("the interval is clamped to [0.01, 100]") {
        for (int s = 1; s <= 30; s++) {
            seed_r(s);
            double u = unif_rand(), v = unif_rand();
            int J = (int) std::floor(10 * v), K = 9 - J;
            Counted c = {0, 0.0};
            double L, R;
            seed_r(s);
            steppingOut(-1.0, 0.5, &c, flat, &L, &R);
            // One step left from 0.5 - u is already below zero, so the bound must be hit exactly.
            // With J = 0 the end may or may not be clamped, which is why only the inequality is
            // checked then.
            if (J >= 1) expect_true(L == 0.01);
            expect_true(L >= 0.01);
            expect_true(std::fabs(R - (1.5 - u + K)) < 1e-12);
            seed_r(s);
            steppingOut(-1.0, 99.5, &c, flat, &L, &R);
            // The mirror case: with K at least 1 the right end would be 100.5 - u or more, beyond
            // the bound, while the left end stays above 89 and is never clamped.
            if (K >= 1) expect_true(R == 100.0);
            expect_true(R <= 100.0);
            expect_true(std::fabs(L - (99.5 - u - J)) < 1e-12);
        }
        PutRNGstate();
    }

    test_that("stepping stops at the first end outside the slice") {
        double centre = 20.3;
        seed_r(7);
        double L, R;
        steppingOut(-1.0, centre, &centre, spike, &L, &R);
        PutRNGstate();
        // The first interval has width 1 and the spike reaches only 0.001 to each side, so with
        // this seed both ends are outside at once and no step is added.
        expect_true(R - L == 1.0);
        expect_true((L <= centre && centre <= R));
    }

    test_that("shrinkage returns L when L = R lies in the slice") {
        seed_r(3);
        Counted c = {0, 0.0};
        double x = 4.25;
        // An interval of zero width makes every candidate equal to 4.25. The flat density 0 lies
        // above the level -1, so the first one is accepted after a single evaluation.
        steppingOutShrinkage(-1.0, &x, &c, flat, 4.25, 4.25);
        PutRNGstate();
        expect_true(x == 4.25);
        expect_true(c.calls == 1);
    }

    test_that("a candidate whose density is NaN is returned") {
        seed_r(4);
        double u = unif_rand();
        seed_r(4);
        double x = 5.0;
        steppingOutShrinkage(0.0, &x, NULL, not_a_number, 2.0, 10.0);
        PutRNGstate();
        // The result is the very first candidate, 2 + 8u: a NaN does not count as outside the
        // slice, so no shrinking follows.
        expect_true(std::fabs(x - (2.0 + 8.0 * u)) < 1e-12);
    }

    test_that("a level that no point reaches ends the search, x kept") {
        /* An infinite level (the log density was +Inf at x) and a level
         * above a flat density: every candidate is outside the slice. */
        const double levels[] = {R_PosInf, 1.0};
        for (double y : levels) {
            seed_r(5);
            Counted c = {0, 0.0};
            double x = 3.0;
            steppingOutShrinkage(y, &x, &c, flat, 2.0, 10.0);
            expect_true(x == 3.0);
            // The first candidate costs one evaluation and each permitted shrink one more; the
            // limit is what ends a search that could otherwise go on without finding a point.
            expect_true(c.calls == SLICE_MAX_SHRINKS + 1);
            // This uniform is taken before the stream is reseeded, so it marks how far the search
            // had advanced it.
            double after = unif_rand();
            /* One uniform per candidate, the first one included. */
            seed_r(5);
            for (int k = 0; k <= SLICE_MAX_SHRINKS; k++) unif_rand();
            expect_true(unif_rand() == after);
            PutRNGstate();
            seed_r(5);
            x = 3.0;
            // The bounded form reports the failed search by returning 0 and likewise leaves x
            // alone. The call count was checked before this second run, which adds to it.
            expect_true(slice_shrink_bounded(y, &x, &c, flat, 2.0, 10.0) ==
                        0);
            PutRNGstate();
            expect_true(x == 3.0);
        }
    }

    test_that("draws follow a gamma shape density") {
        /* Prior-only shape densities: Gamma(shape 3, rate 1) in both
         * families, whose pairs are read in opposite orders. */
        double gammaPrior[2] = {1.0, 3.0}, weibullPrior[2] = {3.0, 1.0};
        ShapeDensityData gammaData = {0, NULL, NULL, gammaPrior, 1.0};
        ShapeDensityData weibullData = {0, NULL, NULL, weibullPrior, 1.0};
        seed_r(11);
        Moments g = run_chain(gammaShapelkhoodARS, &gammaData, 1.0, 40000,
                              false);
        Moments w = run_chain(weiShapelkhoodARS, &weibullData, 1.0, 40000,
                              false);
        PutRNGstate();
        // Independent draws would give the mean a standard error of sqrt(3 / 40000), about 0.009.
        // The wider margin leaves room for the correlation between successive draws.
        expect_true(std::fabs(g.mean - 3.0) < 0.06);
        expect_true(std::fabs(g.variance - 3.0) < 0.25);
        expect_true(std::fabs(w.mean - 3.0) < 0.06);
        expect_true(std::fabs(w.variance - 3.0) < 0.25);
        expect_true((g.allInSlice && w.allInSlice));
        expect_true((g.low >= 0.01 && g.high <= 100.0));
    }
}

context("Slice sampling: doubling") {

    test_that("a flat density is doubled three times to width 0.8") {
        for (int s = 1; s <= 10; s++) {
            seed_r(s);
            Counted c = {0, 0.0};
            double L, R;
            doubling(-1.0, 3.0, &c, flat, &L, &R);
            // The starting width is 0.1, and three doublings give 0.2, 0.4 and 0.8. The flat
            // density never stops the growth, so the limit on doublings does.
            expect_true(std::fabs(R - L - 0.8) < 1e-12);
            expect_true((L <= 3.0 && 3.0 <= R));
            // One evaluation per doubling is enough here, because a single end inside the slice
            // already decides that the interval must grow.
            expect_true(c.calls == 3);
        }
        PutRNGstate();
    }

    test_that("doubling stops when both ends lie outside the slice") {
        double centre = 1.0;
        seed_r(5);
        // The second uniform is kept to show later that the routine used only the first.
        double u = unif_rand(), next = unif_rand();
        seed_r(5);
        double L, R;
        doubling(-1.0, centre, &centre, spike, &L, &R);
        // The interval of width 0.1 is placed at random around the centre. Its ends miss the spike
        // unless u is within 0.01 of 0 or 1, so it is left undoubled.
        expect_true(std::fabs(L - (1.0 - 0.1 * u)) < 1e-12);
        expect_true(std::fabs(R - L - 0.1) < 1e-12);
        /* One uniform for the placement, none for doublings. */
        expect_true(unif_rand() == next);
        PutRNGstate();
    }

    test_that("draws follow a normal density") {
        double par[2] = {2.0, 0.25};
        seed_r(12);
        Moments m = run_chain(normal, par, 2.0, 50000, true);
        PutRNGstate();
        expect_true(std::fabs(m.mean - 2.0) < 0.01);
        // The target variance is 0.25 squared, 0.0625. The chain starts at the mean, so it needs
        // no burn-in to reach the bulk of the density.
        expect_true(std::fabs(m.variance - 0.0625) < 0.004);
        expect_true(m.allInSlice);
    }
}

context("Slice sampling: registered for other packages") {

    test_that("the routines are reachable through R_GetCCallable") {
        const Callable routines[] = {
            CALLABLE(steppingOut), CALLABLE(steppingOutShrinkage),
            CALLABLE(doubling), CALLABLE(doublingShrinkage)};
        for (const Callable &r : routines)
            expect_true(contagium_callable(r.name) == r.routine);
    }
}
