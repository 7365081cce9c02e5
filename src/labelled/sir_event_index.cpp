/*
 * Keeps the infection times, each infection's infective count and the running likelihood terms in
 * step while times move. A single move is priced by evaluate, which changes nothing, and carried
 * out by apply, which relies on the positions and differences found there, so the times must not
 * change between the two. A move of many infections goes through a candidate, built by a full
 * merge with the removals, and then adopt. refresh rebuilds the counts and terms from the current
 * times.
 */
#include "sir_event_index.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "nearly_sorted.h"

namespace contagium {
namespace labelled {

SirEventIndex::SirEventIndex(const std::vector<double> &infections,
                             const std::vector<double> &removals,
                             double population)
    : InfectionIndex(infections, removals, population),
      log_up_(infections.size() + 2, 0.0),
      log_down_(infections.size() + 2, 0.0)
{
    // With log 0 kept as 0, a step between counts 0 and 1 adds nothing, and zero_counts_ carries
    // that change instead. For a count of 2 the steps are log(3/2) up and log(1/2) down. The loop
    // stops one short of the table's end because the step up reads the next entry.
    for (std::size_t c = 0; c + 1 < log_table_.size(); c++) {
        log_up_[c] = log_table_[c + 1] - log_table_[c];
        if (c > 0) log_down_[c] = log_table_[c - 1] - log_table_[c];
    }
    refresh();
}

void SirEventIndex::reserve_counts(int cases)
{
    const std::size_t size = static_cast<std::size_t>(cases) + 2;
    if (size <= log_table_.size()) return;
    const std::size_t old = log_table_.size();
    log_table_.resize(size);
    log_up_.resize(size, 0.0);
    log_down_.resize(size, 0.0);
    for (std::size_t c = old; c < size; c++) {
        log_table_[c] = std::log(static_cast<double>(c));
    }
    // Starts at the old last entry, whose step up had no next entry to read until now.
    for (std::size_t c = old - 1; c + 1 < size; c++) {
        log_up_[c] = log_table_[c + 1] - log_table_[c];
        if (c > 0) log_down_[c] = log_table_[c - 1] - log_table_[c];
    }
}

SirEventIndex::Candidate SirEventIndex::candidate(
    const std::vector<double> &infections) const
{
    const int n = cases();
    Candidate out;
    out.order.resize(n);
    /* In the current order of the infections, which the candidates of
     * the joint moves keep nearly. */
    for (int p = 0; p < n; p++) {
        const int c = infections_.case_at(p);
        out.order[p] = {infections[c], c};
    }
    sort_nearly_sorted(out.order, 8 * static_cast<std::size_t>(n) + 64);
    return candidate_in_order(std::move(out.order));
}

SirEventIndex::Candidate SirEventIndex::candidate_in_order(
    std::vector<std::pair<double, int>> order) const
{
    const int n = cases();
    Candidate out;
    out.order = std::move(order);
    out.counts.assign(n, 0);
    out.terms = SirTerms{0.0, 0.0, 0, true};
    for (const auto &event : out.order) {
        if (!(event.first < removal_by_case_[event.second])) {
            out.terms.ordered = false;
        }
    }
    /* Events in time order, an infection before a removal at the same
     * time; between events S * Inf is constant. */
    double susceptible = population_, infective = 0;
    // Reading the first entry needs at least one case.
    double last = out.order[0].first;
    int p = 0, m = 0, tie_start = 0;
    while (p < n || m < n) {
        bool infection = m == n ||
                         (p < n && out.order[p].first <= removals_.at(m));
        double t = infection ? out.order[p].first : removals_.at(m);
        // Uses the numbers held before this event. With population 10, infections at 0 and 1 and a
        // removal at 3, it adds 9 * 1 * 1, then 8 * 2 * 2, for 41 in all.
        out.terms.pressure += susceptible * infective * (t - last);
        last = t;
        if (infection) {
            // Infections at 0, 1 and 1 with no removal yet get counts 0, 1 and 1: the tied pair
            // share a start, and neither counts the other.
            if (p == 0 || t != out.order[p - 1].first) tie_start = p;
            /* The m removals merged so far are those strictly before t. */
            int count = tie_start - m;
            out.counts[p] = count;
            // The first infection finds nobody infective and so puts one zero here;
            // SirMoveEffect::feasible asks for a total of exactly one.
            if (count > 0) out.terms.sum_log_counts += log_count(count);
            else out.terms.zero_counts++;
            susceptible -= 1;
            infective += 1;
            p++;
        } else {
            infective -= 1;
            m++;
        }
    }
    return out;
}

void SirEventIndex::adopt(const Candidate &candidate)
{
    // The removals and the population stay as they are, so the candidate must have been built on
    // the same ones.
    infections_ = MovableTimes(candidate.order, candidate.counts);
    pressure_ = candidate.terms.pressure;
    sum_log_counts_ = candidate.terms.sum_log_counts;
    zero_counts_ = candidate.terms.zero_counts;
}

void SirEventIndex::refresh()
{
    recount();
    pressure_ = sir_terms_from_scratch(infections_.by_case(),
                                       removal_by_case_, population_).pressure;
}

void SirEventIndex::recount()
{
    const int n = cases();
    sum_log_counts_ = 0;
    zero_counts_ = 0;
    /* In time order the count is the position (ties: the first of the
     * tied times) minus the removals before. */
    int tie_start = 0;
    for (int p = 0; p < n; p++) {
        double t = infections_.time_at(p);
        if (p == 0 || t != infections_.time_at(p - 1)) tie_start = p;
        int count = tie_start - removals_.count_before(t);
        infections_.set_value_at(p, count);
        if (count > 0) sum_log_counts_ += log_count(count);
        else zero_counts_++;
    }
}

SirMoveEffect SirEventIndex::evaluate(int c, double t) const
{
    const double a = infections_.time_of(c);
    const bool earlier = t < a;
    const double lo = earlier ? t : a, hi = earlier ? a : t;

    /* Other infections in (lo, hi]: positions first .. last - 1 but c's.
     * One search for each of the two times, one for the removals at t and
     * one for those at a; ties are stepped over. */
    const int own = infections_.position_of(c);
    const int a_end = infections_.end_of_ties(own + 1, a);
    const int t_before = infections_.count_before(t);
    const int t_end = infections_.end_of_ties(t_before, t);
    // The range leaves out the earlier end and takes in the later one. An infection tied with the
    // earlier time does not count the moved case before or after, while one tied with the later
    // time gains or loses it.
    const int first = earlier ? t_end : a_end;
    const int last = earlier ? a_end : t_end;
    const int others_at_or_before_lo = first - (earlier ? 0 : 1);

    const double *times = infections_.times_data();
    const int *counts = infections_.values_data();
    const double *shift = earlier ? log_up_.data() : log_down_.data();
    double log_change = 0, time_sum = 0;
    int zero_change = 0;
    for (int p = first; p < last; p++) {
        time_sum += times[p];
        // The kept counts index the table directly, so none may be negative.
        log_change += shift[counts[p]];
        /* A count of 0 rises to 1 (earlier), or one of 1 falls to 0. */
        zero_change += counts[p] == (earlier ? 0 : 1);
    }
    int others = last - first;
    // Happens only for a move to an earlier time, where the range ends at a and takes in the moved
    // case itself.
    if (own >= first && own < last) {
        time_sum -= a;
        log_change -= shift[counts[own]];
        zero_change -= counts[own] == (earlier ? 0 : 1);
        others--;
    }
    if (earlier) zero_change = -zero_change;
    const double later_sum = others * hi - time_sum;

    /* integral over [lo, hi] of (N - 1 - 2 A(t) + B(t)) dt */
    const double width = hi - lo;
    // Integral of A over [lo, hi]: with two others at or before lo = 1 and one more at 2, up to hi
    // = 4, it is 2 * 3 + (4 - 2) = 8.
    double infection_integral = others_at_or_before_lo * width + later_sum;
    const int removals_before_t = removals_.count_before(t);
    const int removals_to_t = removals_.end_of_ties(removals_before_t, t);
    const int removals_to_a = removals_.count_at_or_before(a);
    double integral =
        (population_ - 1) * width - 2 * infection_integral +
        removals_.integral_of_count(
            lo, hi, earlier ? removals_to_t : removals_to_a,
            earlier ? removals_to_a : removals_to_t);

    int old_count = counts[own];
    // Once the moved case is lifted out, later positions drop by one: moving the first of 1, 2, 5
    // to 3 has two times before it but gives position 1.
    const int to = t_before - (a < t ? 1 : 0);  /* others before t */
    // Cannot fall below 0 while t < R_c and the other cases are infected before their removals:
    // each removal before t is then matched by its own earlier infection.
    int new_count = to - removals_before_t;
    log_change += log_count(new_count) - log_count(old_count);
    zero_change += (new_count == 0) - (old_count == 0);

    return SirMoveEffect{c, own, t, earlier ? integral : -integral,
                         log_change, zero_change, new_count,
                         first, last, to};
}

void SirEventIndex::apply(const SirMoveEffect &effect)
{
    const int c = effect.moved_case, own = effect.position;
    const bool earlier = effect.time < infections_.time_of(c);
    // The range and own are positions from before the move, so the counts are shifted first; the
    // direction too was read while the old time was still in place.
    infections_.add_to_values(effect.first, effect.last, own,
                              earlier ? 1 : -1);
    infections_.move_to(c, own, effect.to, effect.time, effect.new_count);
    pressure_ += effect.pressure_change;
    sum_log_counts_ += effect.log_count_change;
    zero_counts_ += effect.zero_count_change;
}

}  // namespace labelled
}  // namespace contagium
