#include "seir_infector_moves.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace contagium {
namespace labelled {

namespace {
/* Rejection tries for an infector before the draw falls back to a scan. */
const int INFECTOR_TRIES = 64;
/* A try among the earlier onsets costs a descent of the Fenwick tree and
 * two look-ups, one among the later removals a look-up. */
const int A_TRY_COST = 3;

double positive_part(double x) { return x > 0 ? x : 0; }
}

double SeirInfectorEffect::log_choice_ratio() const
{
    return labelled::log_choice_ratio(new_choices, old_choices);
}

SeirInfectorMoves::SeirInfectorMoves(const std::vector<double> &removals,
                                     double population)
    : removal_(removals), removals_(removals), by_removal_(removals.size()),
      removal_rank_(removals.size()), population_(population),
      links_(static_cast<int>(removals.size())), index_case_(-1), pressure_(0)
{
    std::vector<int> order(removals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return removal_[a] < removal_[b];
    });
    for (std::size_t q = 0; q < order.size(); q++) {
        by_removal_[q] = RemovalSlot{0.0, order[q]};
        removal_rank_[order[q]] = static_cast<int>(q);
    }
}

void SeirInfectorMoves::start(const SeirEventIndex &index,
                              RandomSource &random)
{
    const std::vector<std::pair<double, int>> order = index.infection_order();
    const std::vector<std::pair<double, int>> onset = index.onset_order();
    const int n = cases();
    infections_ = BucketedTimes(order);
    onsets_ = BucketedTimes(onset);
    pressure_ = index.terms().pressure;
    for (const auto &entry : onset) {
        by_removal_[removal_rank_[entry.second]].onset = entry.first;
    }
    links_.clear();
    /* The infectious cases as a set with O(1) insertion, removal and
     * uniform choice, through the events in time order: an infection at t
     * sees the onsets and removals strictly before t. */
    std::vector<int> infectious;
    infectious.reserve(n);
    std::vector<int> slot(n, -1);
    int o = 0, m = 0;
    for (int p = 0; p < n; p++) {
        const double t = order[p].first;
        const int j = order[p].second;
        for (; o < n && onset[o].first < t; o++) {
            const int k = onset[o].second;
            slot[k] = static_cast<int>(infectious.size());
            infectious.push_back(k);
        }
        for (; m < n && removal_[by_removal_[m].c] < t; m++) {
            const int k = by_removal_[m].c;
            const int last = infectious.back();
            infectious[slot[k]] = last;
            slot[last] = slot[k];
            infectious.pop_back();
        }
        if (p == 0) {
            if (!infectious.empty()) {
                throw std::logic_error("the first infection finds an "
                                       "infectious case");
            }
            continue;
        }
        if (infectious.empty()) {
            throw std::logic_error("an infection finds no infectious case");
        }
        links_.link(j, infectious[random.index(static_cast<int>(
                    infectious.size()))]);
    }
    if (n > 1 && order[1].first == order[0].first) {
        throw std::logic_error("two cases infected first");
    }
    index_case_ = n > 0 ? order[0].second : -1;
}

SeirInfectorEffect SeirInfectorMoves::evaluate(int c, double infection,
                                               double onset) const
{
    SeirInfectorEffect e{false, c, infection, onset, 0.0, 0, 0, -1, -1};
    const double a = infections_.time_of(c), m = onsets_.time_of(c);
    const double r = removal_[c];
    if (!(infection < onset && onset < r)) return e;
    if (infection == a && onset == m) return e;
    /* The cheap checks first: the index case and the infectees. */
    bool choose = true;  /* whether c gets an infector at I' */
    int exempt = -1;     /* an infectee that no longer needs c */
    if (links_.infector(c) >= 0) {
        const double first = infections_.time_of(index_case_);
        if (infection < first) {
            if (!(onset < first && first <= r)) return e;
            e.adopted = index_case_;
            choose = false;
        }
    } else if (cases() > 1) {
        const int second = infections_.case_at(1);
        if (infection < infections_.time_of(second)) {
            choose = false;
        } else {
            if (links_.infector(second) != c) {
                throw std::logic_error("the second case not infected first");
            }
            e.released = exempt = second;
        }
    } else {
        choose = false;
    }
    for (int j = links_.first_infectee(c); j >= 0;
         j = links_.next_infectee(j)) {
        if (j != exempt && !(onset < infections_.time_of(j))) return e;
    }

    /* The onsets strictly before each infection time, in one descent
     * each; the onsets still hold c's old onset m. */
    const BucketedTimes::Prefix at_new = onsets_.prefix(infection);
    const BucketedTimes::Prefix at_old = onsets_.prefix(a);
    const int removed_new = removals_.count_before(infection);
    const int removed_old = removals_.count_before(a);
    if (choose) {
        /* Every case removed before I' had its onset before I'. */
        e.new_choices = at_new.count - (m < infection ? 1 : 0) - removed_new;
        if (e.new_choices < 1) return e;
    }
    if (links_.infector(c) >= 0) e.old_choices = at_old.count - removed_old;

    /* integral_I^I' Inf_o: the onsets and removals of the others, c's own
     * removal lying after both times. */
    const bool later = infection > a;
    const double infectious_integral =
        at_new.integral(infection) - at_old.integral(a) -
        positive_part(infection - m) -
        (later ? removals_.integral_of_count(a, infection, removed_old,
                                             removed_new)
               : -removals_.integral_of_count(infection, a, removed_new,
                                              removed_old));
    /* integral_M'^M S_o, S_o = N - 1 - the others infected at or before;
     * nothing when the onset stays. */
    double susceptible_integral = 0;
    if (onset != m) {
        susceptible_integral =
            (population_ - 1) * (m - onset) -
            (infections_.prefix(m).integral(m) -
             infections_.prefix(onset).integral(onset)) +
            (m - a) - positive_part(onset - a);
    }
    e.pressure_change = infectious_integral + susceptible_integral;
    e.feasible = true;
    return e;
}

void SeirInfectorMoves::apply(const SeirInfectorEffect &e,
                              RandomSource &random)
{
    const int c = e.moved_case;
    if (e.infection != infections_.time_of(c)) {
        infections_.move(c, e.infection);
    }
    if (e.onset != onsets_.time_of(c)) {
        onsets_.move(c, e.onset);
        by_removal_[removal_rank_[c]].onset = e.onset;
    }
    pressure_ += e.pressure_change;
    if (links_.infector(c) >= 0) links_.unlink(c);
    if (e.adopted >= 0) {
        links_.link(e.adopted, c);
        index_case_ = c;
    }
    if (e.released >= 0) {
        links_.unlink(e.released);
        index_case_ = e.released;
    }
    if (e.new_choices > 0) {
        links_.link(c, draw_infectious(c, e.infection, e.new_choices,
                                       random));
    }
}

bool SeirInfectorMoves::move(int c, double infection, double onset,
                             const BetaMarginal &beta, RandomSource &random)
{
    const SeirInfectorEffect e = evaluate(c, infection, onset);
    if (!e.feasible) return false;
    const double log_ratio = e.log_choice_ratio() +
                             beta.log_ratio(pressure_, e.pressure_change);
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
        return false;
    }
    apply(e, random);
    return true;
}

int SeirInfectorMoves::draw_infectious(int c, double t, int count,
                                       RandomSource &random) const
{
    /* The cases infectious at t are the onsets before t less the removals
     * before t, and the removals at or after t less the onsets at or
     * after it: draws from either set, kept when infectious, are uniform
     * on them. The cheaper in expectation is used. c's onset is after t. */
    const int removed = removals_.count_before(t);
    const int earlier = count + removed;
    const int later = cases() - removed;  /* c among them */
    for (int k = 0; k < INFECTOR_TRIES; k++) {
        if (A_TRY_COST * earlier <= later) {
            const int j = onsets_.case_at(random.index(earlier));
            if (!(removal_[j] < t)) return j;
        } else {
            const RemovalSlot &slot =
                by_removal_[removed + random.index(later)];
            if (slot.onset < t) return slot.c;
        }
    }
    scratch_.clear();
    for (int q = removed; q < cases(); q++) {
        const RemovalSlot &slot = by_removal_[q];
        if (slot.c != c && slot.onset < t) scratch_.push_back(slot.c);
    }
    return scratch_[random.index(static_cast<int>(scratch_.size()))];
}

}  // namespace labelled
}  // namespace contagium
