#include "infector_moves.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace contagium {
namespace labelled {

namespace {
/* Rejection tries for an infector before the draw falls back to a scan. */
const int INFECTOR_TRIES = 64;
/* A try among the earlier infections costs a descent of the tree, one
 * among the later removals a look-up: about this many times less. */
const int A_TRY_COST = 8;
}

double InfectorMoveEffect::log_choice_ratio() const
{
    return labelled::log_choice_ratio(new_choices, old_choices);
}

InfectorMoves::InfectorMoves(const std::vector<double> &removals,
                             double population)
    : removal_(removals), removals_(removals), by_removal_(removals.size()),
      population_(population),
      tree_(std::vector<std::pair<double, int>>()),
      links_(static_cast<int>(removals.size())), index_case_(-1),
      pressure_(0)
{
    std::iota(by_removal_.begin(), by_removal_.end(), 0);
    std::stable_sort(by_removal_.begin(), by_removal_.end(),
                     [this](int a, int b) {
                         return removal_[a] < removal_[b];
                     });
}

void InfectorMoves::start(const SirEventIndex &index, RandomSource &random)
{
    const std::vector<std::pair<double, int>> order = index.infection_order();
    const int n = cases();
    tree_ = RankedTimes(order);
    pressure_ = index.terms().pressure;
    links_.clear();
    /* The infectives as a set with O(1) insertion, removal and uniform
     * choice, through the events in time order; infections at one time
     * all see the infectives strictly before it. */
    std::vector<int> infective;
    infective.reserve(n);
    std::vector<int> slot(n, -1);
    int m = 0;
    for (int p = 0; p < n;) {
        const double t = order[p].first;
        for (; m < n && removal_[by_removal_[m]] < t; m++) {
            const int k = by_removal_[m];
            const int last = infective.back();
            infective[slot[k]] = last;
            slot[last] = slot[k];
            infective.pop_back();
        }
        int q = p;
        for (; q < n && order[q].first == t; q++) {
            const int j = order[q].second;
            if (p == 0) continue;
            if (infective.empty()) {
                throw std::logic_error("an infection finds no infective");
            }
            links_.link(j, infective[random.index(static_cast<int>(
                        infective.size()))]);
        }
        for (; p < q; p++) {
            const int j = order[p].second;
            slot[j] = static_cast<int>(infective.size());
            infective.push_back(j);
        }
    }
    if (n > 1 && order[1].first == order[0].first) {
        throw std::logic_error("two cases infected first");
    }
    index_case_ = n > 0 ? order[0].second : -1;
}

InfectorMoveEffect InfectorMoves::evaluate(int c, double t) const
{
    InfectorMoveEffect e{false, c, t, 0.0, 0, 0, -1, -1};
    const double a = tree_.time_of(c);
    if (!(t < removal_[c]) || t == a) return e;
    /* The cheap checks first: the index case and the infectees. */
    bool choose = true;  /* whether c gets an infector at t */
    int exempt = -1;     /* an infectee that may stay before t */
    if (links_.infector(c) >= 0) {
        const double first = tree_.time_of(index_case_);
        if (t < first) {
            if (!(first <= removal_[c])) return e;
            e.adopted = index_case_;
            choose = false;
        }
    } else if (cases() > 1) {
        const int second = tree_.case_at(1);
        if (t < tree_.time_of(second)) {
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
        if (j != exempt && !(t < tree_.time_of(j))) return e;
    }

    /* The infections and removals strictly before each time; c's own
     * time is among those before t when a < t. */
    const RankedTimes::Prefix at_t = tree_.prefix(t), at_a = tree_.prefix(a);
    const int removed_t = removals_.count_before(t);
    const int removed_a = removals_.count_before(a);
    const bool earlier = t < a;
    if (choose) {
        e.new_choices = at_t.count - (earlier ? 0 : 1) - removed_t;
        if (e.new_choices < 1) return e;
    }
    if (links_.infector(c) >= 0) e.old_choices = at_a.count - removed_a;

    /* Between the two times c is infective instead of susceptible (or the
     * reverse): S Inf changes by S - Inf - 1 = N - 1 - 2 A + B there, A
     * and B counting the other infections and the removals at or before.
     */
    const double lo = earlier ? t : a, hi = earlier ? a : t;
    const double width = hi - lo;
    double infection_integral = earlier ?
        at_a.integral(a) - at_t.integral(t) :
        at_t.integral(t) - at_a.integral(a) - width;
    const double removal_integral = removals_.integral_of_count(
        lo, hi, earlier ? removed_t : removed_a,
        earlier ? removed_a : removed_t);
    const double integral = (population_ - 1) * width -
                            2 * infection_integral + removal_integral;
    e.pressure_change = earlier ? integral : -integral;
    e.feasible = true;
    return e;
}

void InfectorMoves::apply(const InfectorMoveEffect &e, RandomSource &random)
{
    const int c = e.moved_case;
    tree_.erase(c);
    tree_.insert(c, e.time);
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
        links_.link(c,
                    draw_infective(c, e.time, e.new_choices, random));
    }
}

bool InfectorMoves::move(int c, double t, const BetaMarginal &beta,
                         RandomSource &random)
{
    const InfectorMoveEffect e = evaluate(c, t);
    if (!e.feasible) return false;
    const double log_ratio = e.log_choice_ratio() +
                             beta.log_ratio(pressure_, e.pressure_change);
    if (!(log_ratio >= 0 || std::log(random.uniform()) < log_ratio)) {
        return false;
    }
    apply(e, random);
    return true;
}

int InfectorMoves::draw_infective(int c, double t, int count,
                                  RandomSource &random) const
{
    /* The infectives at t are the infections before t less the removals
     * before t, and the removals at or after t less the infections after
     * it: draws from either set, kept when infective, are uniform on
     * the infectives. The cheaper in expectation is used. */
    const int removed = removals_.count_before(t);
    const int earlier = count + removed;  /* c is at t, not before */
    const int later = cases() - removed;  /* c among them */
    for (int k = 0; k < INFECTOR_TRIES; k++) {
        if (A_TRY_COST * earlier <= later) {
            const int j = tree_.case_at(random.index(earlier));
            if (!(removal_[j] < t)) return j;
        } else {
            const int j = by_removal_[removed + random.index(later)];
            if (j != c && tree_.time_of(j) < t) return j;
        }
    }
    scratch_.clear();
    for (int m = removed; m < cases(); m++) {
        const int j = by_removal_[m];
        if (j != c && tree_.time_of(j) < t) scratch_.push_back(j);
    }
    return scratch_[random.index(static_cast<int>(scratch_.size()))];
}

}  // namespace labelled
}  // namespace contagium
