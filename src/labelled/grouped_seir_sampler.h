/*
 * The labelled SEIR sampler with transmission layers (group_layers.h):
 * case j is infected at I_j, infectious from its onset M_j to its removal
 * R_j, and the infectives of a layer are those infectious in it. One
 * iteration tries a joint move of the time scale of all infectious
 * periods and every rate (latent periods held), draws the latent
 * distribution's parameters when they are estimated and the infectious
 * period's as in SIR, moves every case by an independence proposal of
 * both its periods and, unless the latent period is fixed, of its latent
 * period alone (onset held), each accepted on the change of the layered
 * likelihood at the current rates, and last draws the rates given each
 * infection's layer as the SIR sampler does.
 *
 * A move is scored against every other case, O(n L) (the homogeneous
 * SEIR index's running sums do not carry the layers); the running terms
 * are refreshed from scratch every hundred iterations.
 */
#ifndef CONTAGIUM_LABELLED_GROUPED_SEIR_SAMPLER_H
#define CONTAGIUM_LABELLED_GROUPED_SEIR_SAMPLER_H

#include <cstdint>
#include <vector>

#include "group_layers.h"
#include "latent_distribution.h"
#include "model_priors.h"
#include "period_distribution.h"
#include "random_source.h"
#include "shape_step.h"

namespace contagium {
namespace labelled {

struct GroupedSeirPriors {
    std::vector<BetaPrior> beta;  /* [layer], community first */
    RatePrior latent_rate;
    ShapePrior latent_shape;
    RatePrior rate;
    ShapePrior shape;
};

/* The cases' times, readable as the chains read an index. */
class SeirTimes {
public:
    SeirTimes(std::vector<double> infections, std::vector<double> onsets,
              std::vector<double> removals)
        : infections_(std::move(infections)), onsets_(std::move(onsets)),
          removals_(std::move(removals)) {}
    int cases() const { return static_cast<int>(removals_.size()); }
    double infection_time(int c) const { return infections_[c]; }
    double onset_time(int c) const { return onsets_[c]; }
    double removal_time(int c) const { return removals_[c]; }
    const std::vector<double> &infections() const { return infections_; }
    const std::vector<double> &onsets() const { return onsets_; }
    const std::vector<double> &removals() const { return removals_; }
    void set(int c, double infection, double onset) {
        infections_[c] = infection;
        onsets_[c] = onset;
    }

private:
    std::vector<double> infections_, onsets_, removals_;
};

class GroupedSeirSampler {
public:
    /* Throws std::invalid_argument when the start is not a possible
     * history. */
    GroupedSeirSampler(SeirTimes times, double population,
                       std::vector<GroupLayer> layers,
                       std::vector<double> beta, LatentDistribution latent,
                       bool latent_estimated, PeriodDistribution period,
                       GroupedSeirPriors priors);

    void iterate(RandomSource &random, ShapeStep &shape_step);
    void resume_after(std::int64_t done) { iterations_ = done; }

    int layers() const { return static_cast<int>(beta_.size()); }
    double beta(int l) const { return beta_[l]; }
    const LatentDistribution &latent() const { return latent_; }
    const PeriodDistribution &period() const { return period_; }
    const SeirTimes &index() const { return times_; }
    double log_likelihood() const;
    double share(int l) const;
    std::int64_t proposals() const { return proposals_; }
    std::int64_t accepted() const { return accepted_; }

private:
    void refresh();
    void recompute_hazards();
    double hazard_of(int c) const;
    void scale_move(RandomSource &random);
    void update_latent(RandomSource &random, ShapeStep &shape_step);
    void update_period(RandomSource &random, ShapeStep &shape_step);
    void update_rates(RandomSource &random);
    /* Moves case c to infection t and onset m if accepted. */
    void propose(int c, double t, double m, RandomSource &random);
    PeriodFamily latent_family() const;
    std::vector<double> infectious_periods() const;

    SeirTimes times_;
    double population_;
    std::vector<GroupLayer> layers_;
    std::vector<double> beta_;
    LatentDistribution latent_;
    bool latent_estimated_;
    PeriodDistribution period_;
    GroupedSeirPriors priors_;
    std::vector<std::vector<int>> counts_;  /* [layer][case] */
    std::vector<double> pressure_;          /* [layer] */
    std::vector<double> hazard_;            /* [case] */
    int zero_counts_ = 0;
    /* Scratch of propose(). */
    std::vector<int> changed_;
    std::vector<int> change_;
    std::vector<int> own_counts_;
    std::vector<double> pressure_change_;
    std::int64_t iterations_ = 0;
    std::int64_t proposals_ = 0;
    std::int64_t accepted_ = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
