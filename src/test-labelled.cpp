/* The labelled engine's numerical core, run with its own std::mt19937
 * generator: gamma tails against R's, the fixed-quantile period maps, the
 * movable event times after many random moves, and a sampler run that
 * must stay on possible histories. */
#include <testthat.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include <R.h>
#include <Rinternals.h>
#include <Rmath.h>

#include "labelled/gamma_tails.h"
#include "labelled/movable_times.h"
#include "labelled/ranked_times.h"
#include "labelled/bucketed_times.h"
#include "labelled/static_times.h"
#include "labelled/nearly_sorted.h"
#include "labelled/random_source.h"
#include "labelled/chain_records.h"
#include "labelled/shape_move.h"
#include "labelled/sir_sampler.h"
#include "labelled/slice_shape_step.h"
#include "labelled/sir_terms.h"

namespace {

using namespace contagium::labelled;

// Keeps its whole state in the object, so a test that builds it with a fixed seed replays the same
// stream, whatever R's own generator has done before.
class MtRandom : public RandomSource {
public:
    explicit MtRandom(unsigned seed) : engine_(seed) {}
    double uniform() override {
        double u;
        // The standard distribution can return exactly 0, which is redrawn because exponential()
        // takes the logarithm of this value and would return infinity.
        do u = unit_(engine_); while (u <= 0);
        return u;
    }
    double exponential() override { return -std::log(uniform()); }
    double standard_gamma(double shape) override {
        // Built anew for each call because the shape changes from call to call, while normal_ is a
        // member because its parameters are fixed.
        return std::gamma_distribution<double>(shape, 1.0)(engine_);
    }
    double normal() override { return normal_(engine_); }

private:
    std::mt19937 engine_;
    std::uniform_real_distribution<double> unit_{0.0, 1.0};
    std::normal_distribution<double> normal_{0.0, 1.0};
};

/* A plain slice sampler with stepping out, for the shape. */
class TestShapeStep : public ShapeStep {
public:
    double operator()(double x, const ShapeDensity &f,
                      RandomSource &random) override {
        // The density is on the log scale, so subtracting a unit exponential is the same as
        // multiplying the density at x by a uniform draw. This sets the height of the slice.
        double y = f(x) - random.exponential();
        // An interval of width 1 is laid at random around x, then each end moves out in whole
        // steps until it leaves the slice or the domain from 0.01 to 100.
        double lo = x - random.uniform(), hi = lo + 1;
        while (lo > 0.01 && f(lo) > y) lo -= 1;
        while (hi < 100 && f(hi) > y) hi += 1;
        // The last step can overshoot the domain: from lo = 0.5 it goes to -0.5 and is brought
        // back to 0.01.
        lo = std::max(lo, 0.01);
        hi = std::min(hi, 100.0);
        // A rejected candidate becomes the new end on its own side of x, so x stays inside the
        // interval. The candidates close in on a point above the height, which is what lets the
        // loop end.
        for (;;) {
            double c = lo + random.uniform() * (hi - lo);
            if (f(c) > y) return c;
            if (c < x) lo = c; else hi = c;
        }
    }
};

/* The kept values of `chain` over iterations 1 .. `iterations` of a run
 * with burn-in 10 and thin 2, draw by draw, done in pieces of `piece` iterations, with
 * `r_draws` draws from R's generator between the pieces (none of which the
 * chain may see). */
std::vector<double> piecewise_values(LabelledChain &chain, unsigned seed,
                                     int iterations, int piece, int r_draws)
{
    const RunLength run{iterations, 10, 2};
    const int values = static_cast<int>(chain.value_names().size());
    MtRandom random(seed);
    // The generator and the shape step are made once, outside the loop, so that they carry over
    // from one piece to the next. Making them anew for each piece would restart the stream.
    SliceShapeStep step;
    std::vector<double> all;
    for (int first = 1; first <= iterations; first += piece) {
        // The last piece may be shorter: 150 iterations in pieces of 7 give 21 full pieces up to
        // 147 and one from 148 to 150.
        const int last = std::min(iterations, first + piece - 1);
        // A piece can keep nothing, for instance iterations 1 to 7 with a burn-in of 10; the
        // buffer is then empty and the copying loop does nothing.
        const std::int64_t kept = run.kept_between(first, last);
        std::vector<double> drawn(kept * values);
        chain.run(first, last, run, PieceSink{kept, drawn.data(), {}}, random,
                  step, [] { return false; });
        for (std::int64_t k = 0; k < kept; k++) {
            for (int j = 0; j < values; j++) {
                // The buffer holds all kept draws of one value, then those of the next. With kept
                // = 3, value 1 of draw 2 is at 2 + 1 * 3 = 5. Reading it draw by draw makes the
                // result independent of how the run was cut into pieces.
                all.push_back(drawn[k + j * kept]);
            }
        }
        // Moves R's generator on between pieces, so a chain that took any number from it would
        // give other values than the run done in one piece.
        GetRNGstate();
        for (int k = 0; k < r_draws; k++) unif_rand();
        PutRNGstate();
    }
    return all;
}

// The tolerance is relative for values of b beyond 1 in size and absolute below that, since a log
// near 0 has no useful relative error. A NaN on either side fails the comparison.
bool near_log(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

}  // namespace

context("labelled engine: gamma tails")
{
    test_that("log tails and their inverses match R's pgamma and qgamma")
    {
        const double shapes[] = {0.05, 0.5, 1, 2, 9.5, 80};
        const double probs[] = {1e-12, 1e-6, 0.01, 0.3, 0.5, 0.7, 0.99};
        for (double a : shapes) {
            for (double p : probs) {
                for (int lower = 0; lower <= 1; lower++) {
                    // The last two arguments are the tail and the log flag. The quantile takes p
                    // itself, while pgamma returns the log of the tail, which is the scale of the
                    // engine's functions.
                    double x = Rf_qgamma(p, a, 1.0, lower, 0);
                    double expected = Rf_pgamma(x, a, 1.0, lower, 1);
                    double got = lower ? log_gamma_lower(a, x)
                                       : log_gamma_upper(a, x);
                    expect_true(near_log(got, expected, 1e-9));
                    // The inverse takes the log of the probability, so 1e-12 goes in as about
                    // -27.6.
                    double back = gamma_tail_quantile(a, std::log(p),
                                                      lower != 0);
                    expect_true(std::fabs(back - x) <= 1e-8 * x);
                }
            }
        }
    }
}

context("labelled engine: periods at fixed quantiles")
{
    test_that("mapping to another shape and back returns the periods")
    {
        MtRandom random(3);
        const PeriodFamily families[] = {PeriodFamily::gamma,
                                         PeriodFamily::weibull};
        for (PeriodFamily family : families) {
            PeriodDistribution from{family, 1.7, 2.3};
            // The fields after the family are the rate and then the shape. The shape falls from
            // 2.3 to 0.6, and the rate is chosen with it.
            PeriodDistribution to{family, rate_keeping_mean(from, 0.6), 0.6};
            std::vector<double> d(200);
            for (double &x : d) x = from.draw(random);
            // One very short and one very long period are added by hand, since 200 draws would
            // seldom reach so far into either tail.
            d.push_back(1e-6);
            d.push_back(40);
            std::vector<double> there = periods_at_same_quantiles(d, from, to);
            std::vector<double> back = periods_at_same_quantiles(there, to,
                                                                 from);
            for (std::size_t j = 0; j < d.size(); j++) {
                // The error is measured relative to the period, so the period of 1e-6 must come
                // back to within 1e-14.
                expect_true(std::fabs(back[j] - d[j]) <= 1e-8 * d[j]);
            }
            /* The map keeps the order of the periods. */
            for (std::size_t j = 1; j < d.size(); j++) {
                expect_true((d[j] < d[j - 1]) == (there[j] < there[j - 1]));
            }
        }
    }

    test_that("gamma periods go there and back at every shape the moves reach")
    {
        /* Large shapes put many periods where the quantile search lands
         * on the root with a residual just above its tolerance; the
         * search once left from there for the middle of its bracket and
         * returned a period hundreds of times too long (one round trip in
         * a hundred at shape 50). */
        MtRandom random(5);
        const double shapes[] = {0.05, 0.7, 5, 20, 45, 51.1, 66, 80, 100};
        const double factors[] = {0.5, 0.9, 1.1, 2};
        for (double a : shapes) {
            for (double f : factors) {
                // With rate a / 3 and shape a the mean is 3 at every shape, so only the spread of
                // the periods changes between the cases.
                PeriodDistribution from{PeriodFamily::gamma, a / 3, a};
                // The cap holds the target at 100: shape 80 with factor 2 would give 160. From
                // shape 100 the factors 1.1 and 2 therefore map the distribution to itself.
                const double to_shape = std::min(100.0, a * f);
                PeriodDistribution to{PeriodFamily::gamma,
                                      rate_keeping_mean(from, to_shape),
                                      to_shape};
                std::vector<double> d(400);
                for (double &x : d) x = from.draw(random);
                std::vector<double> back = periods_at_same_quantiles(
                    periods_at_same_quantiles(d, from, to), to, from);
                int far = 0;
                for (std::size_t j = 0; j < d.size(); j++) {
                    // Written as a negated comparison so that a NaN counts as far too; the
                    // opposite test with > would let it through.
                    if (!(std::fabs(back[j] - d[j]) <= 1e-8 * d[j])) far++;
                }
                expect_true(far == 0);
            }
        }
        /* The round trip that showed it, from shape 45.36 to 51.10. */
        const double x = 42.557203961687016;
        // The position is a log probability together with the tail it was measured in. Both must
        // go to the quantile call, because the same number means another point in the other tail.
        TailPosition at = gamma_tail_position(45.358747346381278, x);
        const double there = gamma_tail_quantile(51.101660142298421,
                                                 at.log_p, at.lower);
        expect_true(std::fabs(there - 48.1443005333) < 1e-6);
    }
}

context("labelled engine: movable times")
{
    test_that("random moves keep the times sorted and the labels in step")
    {
        MtRandom random(7);
        const int n = 60;
        std::vector<double> t(n);
        // The times are multiples of 0.5 from 0 to 9.5. That is 20 values for 60 cases, so some
        // cases must tie.
        for (double &x : t) x = std::floor(random.uniform() * 20) / 2;  // ties
        MovableTimes times(t);
        for (int m = 0; m < 5000; m++) {
            int c = random.index(n);
            // One move in five goes onto a time already held. The others fall between -1 and 11,
            // so they can also pass both ends of the starting times.
            double to = random.uniform() < 0.2 ?
                        times.time_at(random.index(n)) :  // onto a tie
                        random.uniform() * 12 - 1;
            // Earlier moves shift the positions of other cases, so the position is looked up again
            // just before each move.
            int from = times.position_of(c);
            // The last argument is the value carried with the time. Passing the case number itself
            // lets the final loop check that the values travelled with their cases.
            times.move(c, from, to, c);
            t[c] = to;
        }
        // The plain vector t has recorded every move. The order, the time, the case and the
        // carried value at each position are checked against it, and the lookup from case back to
        // position as well.
        for (int p = 0; p < n; p++) {
            if (p > 0) expect_true(times.time_at(p - 1) <= times.time_at(p));
            int c = times.case_at(p);
            expect_true(times.time_at(p) == t[c]);
            expect_true(times.position_of(c) == p);
            expect_true(times.value_at(p) == c);
        }
    }
}

context("labelled engine: counts of fixed times and a tree of moving ones")
{
    test_that("counts, sums and ranks equal those of a plain scan")
    {
        MtRandom random(11);
        /* Times in clumps, with ties, and queries at, between and beyond
         * them: the buckets of the fixed times and the tree's descents
         * must give what a scan gives. */
        for (int set = 0; set < 4; set++) {
            // The sizes are 1, 40, 80 and 120, so the first set checks a structure holding a
            // single time.
            const int n = set == 0 ? 1 : 40 * set;
            std::vector<double> fixed(n);
            for (double &x : fixed) {
                // Outside the tied set, the times are multiples of 1 / (set + 1) and about three
                // in ten lie 100 higher, which leaves a wide empty gap between two clumps.
                x = set == 3 ? 5.0 :  // all tied
                    std::floor(random.uniform() * 10) / (set + 1) +
                    (random.uniform() < 0.3 ? 100 : 0);
            }
            StaticTimes removals(fixed);
            std::vector<std::pair<double, int>> start(n);
            std::vector<double> moving(n);
            for (int c = 0; c < n; c++) {
                moving[c] = fixed[c] - random.uniform() * 3;
                start[c] = {moving[c], c};
            }
            // Pairs sort by time and then by case, so tied times have one definite order. Both
            // structures are built from this sorted list.
            std::sort(start.begin(), start.end());
            RankedTimes tree(start);
            BucketedTimes buckets(start);
            for (int q = 0; q < 400; q++) {
                // Two queries in five equal a fixed time exactly, where the count before t and the
                // count at or before t must differ.
                const double t = random.uniform() < 0.4 ?
                    fixed[random.index(n)] :
                    random.uniform() * 120 - 10;
                int before = 0, at = 0, tree_before = 0;
                double tree_sum = 0;
                for (int c = 0; c < n; c++) {
                    before += fixed[c] < t;
                    at += fixed[c] <= t;
                    // The prefix of the moving times is strict: a time equal to t is neither
                    // counted nor summed.
                    tree_before += moving[c] < t;
                    if (moving[c] < t) tree_sum += moving[c];
                }
                expect_true(removals.count_before(t) == before);
                expect_true(removals.count_at_or_before(t) == at);
                const RankedTimes::Prefix p = tree.prefix(t);
                expect_true(p.count == tree_before);
                // The allowance grows with the number of times and their size of about 100, since
                // rounding builds up over the sum; the counts must match exactly.
                expect_true(std::fabs(p.sum - tree_sum) <= 1e-9 * n * 100);
                const BucketedTimes::Prefix b = buckets.prefix(t);
                expect_true(b.count == tree_before);
                expect_true(std::fabs(b.sum - tree_sum) <= 1e-9 * n * 100);
                /* A random case moved, then the ranks checked. */
                const int c = random.index(n);
                // About a third of the moves copy the time of another case, so that ties also
                // arise among the moving times.
                moving[c] = random.uniform() < 0.3 ?
                    moving[random.index(n)] : random.uniform() * 110 - 5;
                // The tree takes a case out and puts it back at its new time, while the buckets do
                // the same in one call. The scan's own vector is updated first, so all three agree
                // at the next query.
                tree.erase(c);
                tree.insert(c, moving[c]);
                buckets.move(c, moving[c]);
            }
            std::vector<std::pair<double, int>> order = tree.in_order();
            expect_true(static_cast<int>(order.size()) == n);
            for (int k = 0; k < n; k++) {
                // Exact equality is right here, because the structures hand back stored times and
                // do no arithmetic on them.
                expect_true(order[k].first == moving[order[k].second]);
                expect_true(tree.case_at(k) == order[k].second);
                expect_true(buckets.case_at(k) == order[k].second);
                if (k > 0) expect_true(order[k - 1].first <= order[k].first);
            }
            expect_true(tree.first_case() == order[0].second);
            // This compares cases as well as times, so both structures must place tied cases in
            // the same order.
            expect_true(buckets.in_order() == order);
        }
    }
}

context("labelled engine: bucketed times that crowd together")
{
    test_that("times moved into one bucket are rebucketed and still ranked")
    {
        MtRandom random(5);
        const int n = 3000;
        std::vector<double> t(n);
        std::vector<std::pair<double, int>> start(n);
        for (int c = 0; c < n; c++) {
            // The times start evenly spread from 0 to 29.99, so the buckets are laid out for a
            // range far wider than the one most times move to.
            t[c] = c * 0.01;
            start[c] = {t[c], c};
        }
        BucketedTimes buckets(start);
        /* Two thirds of the times into a sliver of one bucket's range,
         * some of them tied. */
        for (int c = 0; c < n; c += 3) {
            // Cases c and c + 1 move and c + 2 stays, so 2000 of the 3000 times end between 10 and
            // 10.0001, about a fifth of them exactly at 10.
            for (int k = c; k < c + 2 && k < n; k++) {
                t[k] = 10 + (random.uniform() < 0.2 ? 0 : random.uniform() * 1e-4);
                buckets.move(k, t[k]);
            }
        }
        std::vector<std::pair<double, int>> order(n);
        for (int c = 0; c < n; c++) order[c] = {t[c], c};
        // Sorting the pairs puts tied times in case order, and the buckets must return the same
        // order.
        std::sort(order.begin(), order.end());
        expect_true(buckets.in_order() == order);
        for (int q = 0; q < 200; q++) {
            const int k = random.index(n);
            expect_true(buckets.case_at(k) == order[k].second);
            // Half of the queries hit a stored time; the others lie between 9.99995 and 10.00005,
            // on both sides of the edge where the crowd begins.
            const double at = random.uniform() < 0.5 ? order[k].first
                                                     : 9.99995 + random.uniform() * 1e-4;
            int count = 0;
            double sum = 0;
            for (int c = 0; c < n; c++) {
                if (t[c] < at) {
                    count++;
                    sum += t[c];
                }
            }
            const BucketedTimes::Prefix p = buckets.prefix(at);
            expect_true(p.count == count);
            // The absolute term is needed when no time lies before the query and both sums should
            // be 0.
            expect_true(std::fabs(p.sum - sum) <= 1e-9 * std::fabs(sum) + 1e-9);
        }
    }
}

context("labelled engine: sorting nearly sorted times")
{
    test_that("the result is std::sort's, within the budget and past it")
    {
        MtRandom random(11);
        /* (times nudged a little, far out of order, reversed) x (a budget
         * that holds, one that runs out at once) */
        for (int kind = 0; kind < 3; kind++) {
            // Both budgets must give the same result, so running out may change how the sort is
            // done but not what it returns.
            for (std::size_t budget : {std::size_t(100000), std::size_t(3)}) {
                const int n = 200;
                std::vector<std::pair<double, int>> v(n);
                for (int c = 0; c < n; c++) {
                    // In the first kind a time can pass only its near neighbours: case 10 falls
                    // between 10 and 13. The third kind runs from 200 down to 1.
                    double t = kind == 0 ? c + 3 * random.uniform()
                             : kind == 1 ? 50 * random.uniform()
                                         : n - c;
                    v[c] = {std::floor(t), c};  /* tied times, distinct cases */
                }
                std::vector<std::pair<double, int>> expected = v;
                // Every case number occurs once, so no two pairs are equal and only one sorted
                // order exists. Any difference between the two vectors is therefore an error in
                // the order.
                std::sort(expected.begin(), expected.end());
                sort_nearly_sorted(v, budget);
                expect_true(v == expected);
            }
        }
    }
}

context("labelled engine: sampler")
{
    test_that("every kept history is possible and scored as from scratch")
    {
        const std::vector<double> removals = {0, 0, 1, 2.5, 3, 4, 6, 6.5};
        const int n = static_cast<int>(removals.size());
        std::vector<double> start(n);
        // The infections run from -8.8 to -8.1, all before the first removal at 0, so the sampler
        // starts from a possible history.
        for (int c = 0; c < n; c++) start[c] = -8 - 0.1 * (n - c);
        const PeriodFamily families[] = {PeriodFamily::exponential,
                                         PeriodFamily::gamma,
                                         PeriodFamily::weibull};
        // The remainder picks the family and the upper half turns on the infector option:
        // combination 4 is the gamma family with it.
        for (int combination = 0; combination < 6; combination++) {
            const PeriodFamily family = families[combination % 3];
            const bool with_infector = combination >= 3;
            MtRandom random(11);
            TestShapeStep step;
            SirSampler sampler(start, removals, 20, 0.05,
                               PeriodDistribution{family, 0.5, 1.0},
                               SirPriors{{1, 1}, {1, 1}, {2, 1}},
                               SirMoveOptions{1.0, true, with_infector});
            for (int i = 0; i < 300; i++) {
                sampler.iterate(random, step);
                std::vector<double> now = sampler.index().infection_times();
                // The terms are computed anew from the current infection times after every
                // iteration, so an error in the carried terms shows in the iteration that made it.
                // The 20 must be the same number the sampler was built with.
                SirTerms scratch = sir_terms_from_scratch(now, removals, 20);
                expect_true(scratch.feasible());
                SirTerms kept = sampler.index().terms();
                expect_true(near_log(kept.pressure, scratch.pressure, 1e-9));
                expect_true(near_log(kept.sum_log_counts,
                                     scratch.sum_log_counts, 1e-9));
            }
            // If every proposal were refused, the checks above would only have looked at the
            // starting history again and again.
            expect_true(sampler.accepted() > 0);
        }
    }
}

context("labelled engine: chains on another generator")
{
    test_that("a chain draws only from its RandomSource, in pieces or not")
    {
        const std::vector<double> removals = {0, 0, 1, 2.5, 3, 4, 6, 6.5};
        const int n = static_cast<int>(removals.size());
        std::vector<double> infections(n), onsets(n);
        for (int c = 0; c < n; c++) {
            // Infections run from -10 to -6.5 and onsets follow 0.2 later, so each case is
            // infected, has its onset and is removed in that order.
            infections[c] = -10 + 0.5 * c;
            onsets[c] = infections[c] + 0.2;
        }
        const PeriodFamily periods[] = {PeriodFamily::gamma,
                                        PeriodFamily::weibull};
        for (PeriodFamily family : periods) {
            // Each call builds a new chain from the same starting values. Running a chain changes
            // it, so the whole run and the run in pieces each need their own.
            auto sir = [&] {
                return SirChain(SirSampler(
                    infections, removals, 20, 0.05,
                    PeriodDistribution{family, 0.5, 1.5},
                    SirPriors{{1, 1}, {1, 1}, {2, 1}},
                    SirMoveOptions{1.0, true, true}), sir_chain_record());
            };
            auto seir = [&] {
                return SeirChain(SeirSampler(
                    infections, onsets, removals, 20, 0.05,
                    LatentDistribution{LatentFamily::gamma, 2.0, 1.5, 0},
                    PeriodDistribution{family, 0.5, 1.5},
                    SeirPriors{{1, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}},
                    SeirMoveOptions{true, 1.0}), seir_chain_record());
            };
            SirChain sir_whole = sir(), sir_pieces = sir();
            SeirChain seir_whole = seir(), seir_pieces = seir();
            const std::vector<double> sir_once =
                piecewise_values(sir_whole, 5, 150, 150, 0);
            const std::vector<double> seir_once =
                piecewise_values(seir_whole, 5, 150, 150, 0);
            // 150 iterations less a burn-in of 10, thinned by 2, leave 70 draws, with 4 values
            // each for SIR and 6 for SEIR.
            expect_true(sir_once.size() == 70u * 4u);
            expect_true(seir_once.size() == 70u * 6u);
            // The values must be equal to the last bit, although this run is cut into pieces of 7
            // with 3 draws from R's generator after each. The seed is the same, so any difference
            // comes from the cutting or from those draws.
            expect_true(piecewise_values(sir_pieces, 5, 150, 7, 3) ==
                        sir_once);
            expect_true(piecewise_values(seir_pieces, 5, 150, 7, 3) ==
                        seir_once);
            /* The shape moved: the slice step ran on this generator. */
            expect_true(sir_once[2] != sir_once[69 * 4 + 2]);
            // Values are stored draw by draw, so this compares value 4 of the first draw with
            // value 4 of the last one, at 69 * 6 + 4 = 418.
            expect_true(seir_once[4] != seir_once[69 * 6 + 4]);
        }
    }
}
