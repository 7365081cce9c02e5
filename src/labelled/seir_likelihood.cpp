/*
 * Scores one complete history in layers. seir_score() calls seir_contact_score(), which checks the
 * order of the times, counts the infectives at each infection and takes the pressure from
 * seir_pressure(); seir_score() then adds the period densities. Sorted copies and prefix sums let
 * each infection be handled by binary search instead of a pass over all cases. A failed check
 * leaves `feasible` false, and total() turns that into minus infinity whatever partial sums the
 * score holds.
 */
#include "seir_likelihood.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace contagium {
namespace labelled {

namespace {

// Sum over i of min(v_i, x) for ascending v with prefix sums `cumulative`
// (cumulative[k] = v_0 + ... + v_{k-1}).
double sum_of_minima(const std::vector<double>& v,
                     const std::vector<double>& cumulative, double x)
{
    // Entries below x count as themselves, the rest as x. With v = {1, 3, 6} and x = 4, below = 2
    // and the sum is (1 + 3) + 4 * 1 = 8.
    const std::size_t below =
        std::lower_bound(v.begin(), v.end(), x) - v.begin();
    return cumulative[below] + x * static_cast<double>(v.size() - below);
}

std::vector<double> prefix_sums(const std::vector<double>& v)
{
    // The leading zero makes sums[k] the total of the first k entries, so sums.back() is the whole
    // sum.
    std::vector<double> sums(v.size() + 1, 0.0);
    std::partial_sum(v.begin(), v.end(), sums.begin() + 1);
    return sums;
}

std::vector<double> sorted(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

double SeirScore::total(double beta, int cases) const
{
    if (!feasible) return -std::numeric_limits<double>::infinity();
    return (cases - 1) * std::log(beta) + log_counts - beta * pressure +
           latent_log_density + infectious_log_density;
}

double seir_pressure(const std::vector<double>& infection,
                     const std::vector<double>& onset,
                     const std::vector<double>& removal, int population)
{
    const std::vector<double> m = sorted(onset), r = sorted(removal);
    const std::vector<double> sum_m = prefix_sums(m), sum_r = prefix_sums(r);
    double pressure = 0;
    for (double t : infection)
        pressure += sum_of_minima(r, sum_r, t) - sum_of_minima(m, sum_m, t);
    // The never infected are added in closed form, since an infinite x in sum_of_minima() would
    // give infinity times zero. Each contributes the summed infectious periods: one case with
    // onset 2 and removal 5 among N = 3 adds 2 * (5 - 2) = 6.
    const double never = static_cast<double>(population) -
                         static_cast<double>(infection.size());
    pressure += never * (sum_r.back() - sum_m.back());
    return pressure;
}

SeirScore seir_contact_score(const std::vector<double>& infection,
                             const std::vector<double>& onset,
                             const std::vector<double>& removal,
                             int population)
{
    SeirScore score;
    const std::size_t n = removal.size();
    if (n == 0 || infection.size() != n || onset.size() != n ||
        static_cast<std::size_t>(population) < n)
        return score;
    // Written as negated comparisons so that a NaN time is rejected too.
    for (std::size_t j = 0; j < n; ++j)
        if (!(infection[j] <= onset[j]) || !(onset[j] <= removal[j]))
            return score;
    const std::vector<double> m = sorted(onset), r = sorted(removal);
    // Of tied earliest infections the first is the index; another one then finds no onset before
    // it, so its count is zero and the history is infeasible.
    const std::size_t index =
        std::min_element(infection.begin(), infection.end()) -
        infection.begin();
    for (std::size_t j = 0; j < n; ++j) {
        if (j == index) continue;
        const double t = infection[j];
        // Infectious just before t: onset before t, removal not before t.
        const auto started = std::lower_bound(m.begin(), m.end(), t) - m.begin();
        const auto ended = std::lower_bound(r.begin(), r.end(), t) - r.begin();
        // Since no removal precedes its own onset, everyone ended has also started, and the
        // difference is the number infectious. With onsets {2, 4}, removals {5, 9} and t = 5 it is
        // 2 - 0 = 2.
        const auto count = started - ended;
        if (count <= 0) return score;
        score.log_counts += std::log(static_cast<double>(count));
    }
    score.pressure = seir_pressure(infection, onset, removal, population);
    score.feasible = true;
    return score;
}

SeirScore seir_score(const std::vector<double>& infection,
                     const std::vector<double>& onset,
                     const std::vector<double>& removal, int population,
                     const PeriodLaw& latent, const PeriodLaw& infectious)
{
    SeirScore score = seir_contact_score(infection, onset, removal, population);
    if (!score.feasible) return score;
    // A fixed latent period is recovered by subtracting times, so it matches its length only up to
    // rounding. The tolerance is relative above length 1: 5e-9 for length 5, 1e-9 for 0.5.
    const double fixed_tolerance = 1e-9 * std::max(1.0, std::fabs(latent.rate));
    for (std::size_t j = 0; j < removal.size(); ++j) {
        const double l = onset[j] - infection[j], d = removal[j] - onset[j];
        if (latent.family == PeriodFamily::fixed &&
            std::fabs(l - latent.rate) > fixed_tolerance)
            score.feasible = false;
        score.latent_log_density += latent.log_density(l);
        score.infectious_log_density += infectious.log_density(d);
    }
    const double minus_inf = -std::numeric_limits<double>::infinity();
    // The negated test catches a NaN sum as well as a zero density.
    if (!(score.latent_log_density > minus_inf) ||
        !(score.infectious_log_density > minus_inf))
        score.feasible = false;
    return score;
}

}  // namespace labelled
}  // namespace contagium
