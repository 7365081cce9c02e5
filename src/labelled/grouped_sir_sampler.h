/*
 * The labelled SIR sampler with transmission layers (group_layers.h).
 * One iteration draws the period's shape and rate as the homogeneous
 * sampler does (with priors on the layers' reproduction numbers the draw
 * is a proposal weighed by their densities), tries a joint move of the
 * time scale of all periods and every rate, moves every case's infection
 * time by an independence proposal of its period given the rates, and
 * last draws the rates: each infection after the first is attributed to a
 * layer with probability beta_l c_lj / sum_m beta_m c_mj, and given those
 * sources each rate has its gamma full conditional
 * Gamma(a_l + infections from layer l, b_l + P_l).
 *
 * The state keeps, case by case, the infectives of each layer at its
 * infection and the hazard they give, and the pressure of each layer. A
 * move of case c from a to b changes the community count of the
 * infections in (min, max] by one, and their count in each layer they
 * share with c; c's own counts and the layers' pressures come from c's
 * group mates. It costs O(L (infections passed) + sum over layers of c's
 * group size), on top of the community index's own move.
 */
#ifndef CONTAGIUM_LABELLED_GROUPED_SIR_SAMPLER_H
#define CONTAGIUM_LABELLED_GROUPED_SIR_SAMPLER_H

#include <cstdint>
#include <vector>

#include "group_layers.h"
#include "model_priors.h"
#include "period_distribution.h"
#include "random_source.h"
#include "shape_step.h"
#include "sir_event_index.h"

namespace contagium {
namespace labelled {

/* The community's event index, with the cases in time order readable. */
class CommunityIndex : public SirEventIndex {
public:
    using SirEventIndex::SirEventIndex;
    int case_at(int p) const { return infections_.case_at(p); }
};

struct GroupedSirPriors {
    std::vector<BetaPrior> beta;  /* [layer], community first */
    RatePrior rate;
    ShapePrior shape;
};

class GroupedSirSampler {
public:
    /* beta[0] is the community's rate, beta[l] layer l's. Throws
     * std::invalid_argument when the start is not a possible history. */
    GroupedSirSampler(const std::vector<double> &infections,
                      const std::vector<double> &removals, double population,
                      std::vector<GroupLayer> layers,
                      std::vector<double> beta, PeriodDistribution period,
                      GroupedSirPriors priors, bool update_times);

    void iterate(RandomSource &random, ShapeStep &shape_step);
    void resume_after(std::int64_t done) { iterations_ = done; }

    int layers() const { return static_cast<int>(beta_.size()); }
    double beta(int l) const { return beta_[l]; }
    const PeriodDistribution &period() const { return period_; }
    const CommunityIndex &index() const { return index_; }
    double log_likelihood() const;
    /* The expected share of the infections after the first that layer l
     * caused, given the history and the rates. */
    double share(int l) const;
    double pressure(int l) const { return pressure_[l]; }
    std::int64_t proposals() const { return proposals_; }
    std::int64_t accepted() const { return accepted_; }
    std::int64_t scale_moves_accepted() const { return scale_accepted_; }

private:
    void update_period(RandomSource &random, ShapeStep &shape_step);
    void update_rates(RandomSource &random);
    /* All periods scaled by one factor about their removals, the period's
     * rate and every infection rate scaled back (Metropolis-Hastings on
     * the log scale): it moves along the ridge of the mean period and the
     * rates that single-case moves cross slowly. */
    void scale_move(RandomSource &random);
    void move_case(int c, RandomSource &random);
    void refresh();
    void adopt_counts(const GroupedTerms &terms);
    int count(int l, int c) const { return counts_[c * layers() + l]; }
    int &count(int l, int c) { return counts_[c * layers() + l]; }
    bool shares(int l, int j, int c) const {
        const int L = layers() - 1;
        return groups_[j * L + l - 1] == groups_[c * L + l - 1];
    }
    void recompute_hazards();
    double hazard_of(int c) const;
    std::vector<double> periods() const;

    CommunityIndex index_;
    std::vector<GroupLayer> layers_;
    std::vector<double> beta_;
    PeriodDistribution period_;
    GroupedSirPriors priors_;
    bool update_times_;
    /* Case by case, so that a move reads one place per passed case:
     * counts_[c * layers() + l] is c_lc, groups_[c * (layers() - 1) +
     * l - 1] case c's group in layer l. */
    std::vector<int> counts_;
    std::vector<int> groups_;
    std::vector<double> pressure_;          /* [layer] */
    std::vector<double> hazard_;            /* [case] */
    /* Scratch of move_case: the passed cases and their new hazards. */
    std::vector<int> passed_;
    std::vector<double> passed_hazard_;
    std::vector<int> own_counts_;
    std::vector<double> pressure_change_;
    std::int64_t iterations_ = 0;
    std::int64_t proposals_ = 0;
    std::int64_t accepted_ = 0;
    std::int64_t scale_accepted_ = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
