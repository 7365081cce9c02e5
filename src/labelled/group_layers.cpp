/*
 * Turns a history of infection, onset and removal times into the counts and pressures that the
 * layered likelihood is built from, then evaluates that likelihood at given rates. GroupLayer
 * validates a grouping and inverts it into member lists, which the pair loops walk group by group.
 * The SIR and SEIR entry points share one routine and differ in which times stand for onsets and
 * in which homogeneous terms supply the community's pressure and order flag. Rates enter only in
 * the last step, so one set of terms can be scored at several rate vectors.
 */
#include "group_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "seir_terms.h"
#include "sir_terms.h"

namespace contagium {
namespace labelled {

// The member lists are sized from the stored never_infected because the parameter has been moved
// from by then; this relies on never_infected being declared before members in the struct.
GroupLayer::GroupLayer(std::vector<int> group_of, std::vector<double> never)
    : group_of_case(std::move(group_of)), never_infected(std::move(never)),
      members(never_infected.size())
{
    for (double v : never_infected) {
        // Written as a negation so that a NaN count is refused too.
        if (!(v >= 0)) {
            throw std::invalid_argument(
                "never-infected counts must not be negative");
        }
    }
    for (std::size_t c = 0; c < group_of_case.size(); c++) {
        const int g = group_of_case[c];
        if (g < 0 || g >= groups()) {
            throw std::invalid_argument("a case's group is out of range");
        }
        members[g].push_back(static_cast<int>(c));
    }
}

// Group sizes 3 and 7 in a population of 10 give (6 + 42) / 10 = 4.8; a group of one adds nothing.
double GroupLayer::contacts(double population) const
{
    double total = 0;
    for (int g = 0; g < groups(); g++) {
        const double size = members[g].size() + never_infected[g];
        total += size * (size - 1);
    }
    return total / population;
}

namespace {

/* The counts and layers' pressures of infectives infectious from their
 * onsets to their removals (onsets = infections in SIR), the community's
 * pressure and feasibility given. */
GroupedTerms layered_terms(const std::vector<double> &infections,
                           const std::vector<double> &onsets,
                           const std::vector<double> &removals,
                           const std::vector<GroupLayer> &layers,
                           const SirTerms &community)
{
    const int n = static_cast<int>(infections.size());
    const int L = static_cast<int>(layers.size());
    GroupedTerms terms;
    terms.counts.assign(L + 1, std::vector<int>(n, 0));
    terms.pressure.assign(L + 1, 0.0);
    terms.pressure[0] = community.pressure;
    terms.ordered = community.ordered;

    /* Community counts: onsets strictly before t minus removals strictly
     * before t. */
    std::vector<double> on_sorted(onsets), rem_sorted(removals);
    std::sort(on_sorted.begin(), on_sorted.end());
    std::sort(rem_sorted.begin(), rem_sorted.end());
    terms.zero_counts = 0;
    for (int j = 0; j < n; j++) {
        const double t = infections[j];
        // lower_bound finds the first time not below t, so its offset is the number strictly
        // before t. With onsets 1, 2, 4, removals 3, 5, 6 and t = 4, the count is 2 - 1 = 1.
        const auto before = std::lower_bound(on_sorted.begin(),
                                             on_sorted.end(), t) -
                            on_sorted.begin();
        const auto removed = std::lower_bound(rem_sorted.begin(),
                                              rem_sorted.end(), t) -
                             rem_sorted.begin();
        terms.counts[0][j] = static_cast<int>(before - removed);
        if (terms.counts[0][j] == 0) terms.zero_counts++;
    }

    /* Each layer by pairs within groups. */
    const double never = std::numeric_limits<double>::infinity();
    for (int l = 0; l < L; l++) {
        const GroupLayer &layer = layers[l];
        double pressure = 0;
        for (int g = 0; g < layer.groups(); g++) {
            const std::vector<int> &m = layer.members[g];
            // Never-infected members are exposed for the whole infectious period of k, hence the
            // infinite infection time.
            for (int k : m) {
                pressure += layer.never_infected[g] *
                            shared_time(onsets[k], removals[k], never);
                for (int i : m) {
                    if (i == k) continue;
                    pressure += shared_time(onsets[k], removals[k],
                                            infections[i]);
                    // Uses the tie rule of the sorted community counts, so in an ordered history a
                    // layer with everyone in one group gets the counts of layer 0. With onset 2
                    // and removal 5, an infection at 4 adds 2 to the pressure and 1 to the count;
                    // one at 7 adds 3 and no count.
                    if (infective_at(onsets[k], removals[k],
                                     infections[i])) {
                        terms.counts[l + 1][i]++;
                    }
                }
            }
        }
        terms.pressure[l + 1] = pressure;
    }
    return terms;
}

}  // namespace

GroupedTerms grouped_terms_from_scratch(
    const std::vector<double> &infections,
    const std::vector<double> &removals, double population,
    const std::vector<GroupLayer> &layers)
{
    return layered_terms(
        infections, infections, removals, layers,
        sir_terms_from_scratch(infections, removals, population));
}

GroupedTerms grouped_seir_terms_from_scratch(
    const std::vector<double> &infections,
    const std::vector<double> &onsets, const std::vector<double> &removals,
    double population, const std::vector<GroupLayer> &layers)
{
    return layered_terms(
        infections, onsets, removals, layers,
        seir_terms_from_scratch(infections, onsets, removals, population));
}

double grouped_infection_loglik(const GroupedTerms &terms,
                                const std::vector<double> &beta)
{
    if (!terms.feasible()) return -std::numeric_limits<double>::infinity();
    const std::size_t layers = terms.pressure.size();
    const std::size_t n = terms.counts[0].size();
    double value = 0;
    for (std::size_t j = 0; j < n; j++) {
        // Feasibility leaves exactly one such case, the index case; its zero hazard would turn the
        // sum into minus infinity.
        if (terms.counts[0][j] == 0) continue;
        double hazard = 0;
        for (std::size_t l = 0; l < layers; l++) {
            hazard += beta[l] * terms.counts[l][j];
        }
        value += std::log(hazard);
    }
    for (std::size_t l = 0; l < layers; l++) {
        value -= beta[l] * terms.pressure[l];
    }
    return value;
}

}  // namespace labelled
}  // namespace contagium
