/*
 * Keeps infections and onsets in time order, with an infectious count stored beside each
 * infection, so that the effect of one moved time follows from the events it passes. A single move
 * takes two steps: an evaluate method works out the changes and leaves the state alone, then
 * apply() adds them to the running terms. Joint moves instead build a whole history with
 * candidate(), which adopt() swaps in. The removals stay fixed throughout.
 */
#include "seir_event_index.h"

#include <algorithm>
#include <cmath>

#include "nearly_sorted.h"

namespace contagium {
namespace labelled {

SeirEventIndex::SeirEventIndex(const std::vector<double> &infections,
                               const std::vector<double> &onsets,
                               const std::vector<double> &removals,
                               double population)
    : InfectionIndex(infections, removals, population), onsets_(onsets),
      removal_order_(removals.size())
{
    for (std::size_t c = 0; c < removals.size(); c++) {
        removal_order_[c] = {removals[c], static_cast<int>(c)};
    }
    // Pairs compare by time and then by case, so tied removals come out in case order.
    std::sort(removal_order_.begin(), removal_order_.end());
    refresh();
}

// Runs in the constructor too, where it gives the counts and terms their first values. Only the
// stored counts are rewritten, so the positions p stay valid during the loop.
void SeirEventIndex::refresh()
{
    const int n = cases();
    sum_log_counts_ = 0;
    zero_counts_ = 0;
    for (int p = 0; p < n; p++) {
        const double t = infections_.time_at(p);
        const int count = onsets_.count_before(t) - removals_.count_before(t);
        infections_.set_value_at(p, count);
        // Zero counts are tallied apart, since their logarithm is not finite; a possible history
        // has exactly one, that of the first infection.
        if (count > 0) sum_log_counts_ += log_count(count);
        else zero_counts_++;
    }
    pressure_ = seir_terms_from_scratch(infections_.by_case(),
                                        onsets_.by_case(), removal_by_case_,
                                        population_).pressure;
}

std::vector<std::pair<double, int>> SeirEventIndex::onset_order() const
{
    std::vector<std::pair<double, int>> out(cases());
    for (int p = 0; p < cases(); p++) {
        out[p] = {onsets_.time_at(p), onsets_.case_at(p)};
    }
    return out;
}

SeirEventIndex::Candidate SeirEventIndex::candidate(
    const std::vector<double> &infections,
    const std::vector<double> &onsets) const
{
    const int n = cases();
    Candidate out;
    out.infections.resize(n);
    out.onsets.resize(n);
    out.counts.assign(n, 0);
    bool ordered = true;
    for (int p = 0; p < n; p++) {
        // Cases are listed in their current order but with their new times, which leaves both
        // lists nearly sorted after a small change.
        const int c = infections_.case_at(p), k = onsets_.case_at(p);
        out.infections[p] = {infections[c], c};
        out.onsets[p] = {onsets[k], k};
        // The infection order visits each case once, so this checks them all; a NaN time fails as
        // well.
        if (!(infections[c] <= onsets[c] && onsets[c] <= removal_by_case_[c])) {
            ordered = false;
        }
    }
    // The budget grows linearly with the number of cases: 864 for 100 of them.
    const std::size_t budget = 8 * static_cast<std::size_t>(n) + 64;
    sort_nearly_sorted(out.infections, budget);
    sort_nearly_sorted(out.onsets, budget);
    out.terms = seir_terms_in_order(out.infections, out.onsets, removals_,
                                    population_, out.counts);
    // Set last, because the assignment above replaces the whole of terms.
    out.terms.ordered = ordered;
    return out;
}

// Takes the candidate as it stands, without looking at its feasibility, so the caller must have
// tested that before. The counts are in the order of the candidate's sorted infections and must
// stay paired with them.
void SeirEventIndex::adopt(const Candidate &candidate)
{
    infections_ = MovableTimes(candidate.infections, candidate.counts);
    // Onsets carry no count of their own, so the value beside each is zero.
    onsets_ = MovableTimes(candidate.onsets,
                           std::vector<int>(candidate.onsets.size(), 0));
    pressure_ = candidate.terms.pressure;
    sum_log_counts_ = candidate.terms.sum_log_counts;
    zero_counts_ = candidate.terms.zero_counts;
}

void SeirEventIndex::adopt_in_order(
    const std::vector<std::pair<double, int>> &infections,
    const std::vector<std::pair<double, int>> &onsets)
{
    std::vector<int> counts(infections.size());
    // This call fills counts, so it has to come before the infections are rebuilt with them.
    const SeirTerms terms = seir_terms_in_order(infections, onsets, removals_,
                                                population_, counts);
    infections_ = MovableTimes(infections, counts);
    onsets_ = MovableTimes(onsets, std::vector<int>(onsets.size(), 0));
    pressure_ = terms.pressure;
    sum_log_counts_ = terms.sum_log_counts;
    zero_counts_ = terms.zero_counts;
}

// Times at or before lo count over the full width, later ones from their own time to hi. For times
// 1, 3 and 4 on [2, 5], one time gives 1 * 3 and the others add 2 + 1, so the integral is 6.
double SeirEventIndex::integral_of_count(const MovableTimes &times,
                                         double lo, double hi)
{
    const int first = times.count_at_or_before(lo);
    const int last = times.count_at_or_before(hi);
    double later = 0;
    for (int p = first; p < last; p++) later += hi - times.time_at(p);
    return first * (hi - lo) + later;
}

SeirMoveEffect SeirEventIndex::evaluate_infection(int c, double t) const
{
    const double a = infections_.time_of(c);
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    /* Case c's own onset lies beyond both times, so Inf(t) on [lo, hi]
     * is that of the others. */
    const double infectious = integral_of_count(onsets_, lo, hi) -
                              removals_.integral_of_count(lo, hi);
    const int old_count = count(c);
    // Case c's own onset is after t, so it is not counted here.
    const int new_count = onsets_.count_before(t) - removals_.count_before(t);
    // An earlier infection takes one susceptible away over the interval, so the pressure falls by
    // the integral of Inf; a later one adds it back. The zero count rises by one when a positive
    // count drops to 0.
    return SeirMoveEffect{c, false, t,
                          earlier ? -infectious : infectious,
                          log_count(new_count) - log_count(old_count),
                          (new_count == 0) - (old_count == 0), new_count};
}

SeirMoveEffect SeirEventIndex::evaluate_onset(int c, double t) const
{
    const double a = onsets_.time_of(c);
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    const int step = earlier ? 1 : -1;
    /* Infections in (lo, hi] see case c infectious before them after an
     * earlier onset, and no longer after a later one. */
    const int first = infections_.count_at_or_before(lo);
    const int last = infections_.count_at_or_before(hi);
    const double *times = infections_.times_data();
    // These are the stored counts, in the same order as the times, so they must be current when a
    // move is evaluated.
    const int *counts = infections_.values_data();
    double log_change = 0, later = 0;
    int zero_change = 0;
    for (int p = first; p < last; p++) {
        later += hi - times[p];
        const int before = counts[p];
        const int after = before + step;
        log_change += log_count(after) - log_count(before);
        zero_change += (after == 0) - (before == 0);
    }
    const double width = hi - lo;
    /* S(s) = N - infections at or before s; case c's own infection is
     * before lo and counted among them. */
    const double susceptible = population_ * width - (first * width + later);
    // The last field, the new count, applies to infection moves only; apply() does not read it for
    // an onset.
    return SeirMoveEffect{c, true, t, earlier ? susceptible : -susceptible,
                          log_change, zero_change, 0};
}

// The effect holds differences from the state it was evaluated on, so it must be applied once,
// before any other change to the index.
void SeirEventIndex::apply(const SeirMoveEffect &effect)
{
    const int c = effect.moved_case;
    if (effect.onset) {
        // The old onset is read before the move below overwrites it, as it bounds the infections
        // whose counts change.
        const double a = onsets_.time_of(c), t = effect.time;
        const bool earlier = t < a;
        const double lo = earlier ? t : a, hi = earlier ? a : t;
        const int step = earlier ? 1 : -1;
        // The same range (lo, hi] as in evaluate_onset(), so the stored counts shift by just the
        // step that was scored there.
        infections_.add_to_values(infections_.count_at_or_before(lo),
                                  infections_.count_at_or_before(hi), -1,
                                  step);
        onsets_.move(c, onsets_.position_of(c), t, 0);
    } else {
        // The new count travels with the infection to its new position; the other infections'
        // counts do not depend on it.
        infections_.move(c, infections_.position_of(c), effect.time,
                         effect.new_count);
    }
    pressure_ += effect.pressure_change;
    sum_log_counts_ += effect.log_count_change;
    zero_counts_ += effect.zero_count_change;
}

}  // namespace labelled
}  // namespace contagium
