// One run of the labelled SEIR sampler: sweeps of parameter updates and
// case moves over a history kept by an incremental book (the event index
// with the SEIR onset set), with draws kept as the run goes.
//
// The moves and why each is right are set out in seir_conditionals.h.
// The book keeps, for the current history, the sum of log counts over
// non-index infections and the pressure P; a proposal is applied to it,
// scored by the change of those two terms, and undone if rejected.
#ifndef CONTAGIUM_LABELLED_SEIR_SAMPLER_H
#define CONTAGIUM_LABELLED_SEIR_SAMPLER_H

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "seir_conditionals.h"
#include "seir_periods.h"

namespace contagium {
namespace labelled {

struct SeirPriors {
    GammaPrior beta, latent_rate, latent_shape, period_rate, period_shape;
};

struct SeirParameters {
    double beta = 1;
    PeriodLaw latent;
    PeriodLaw infectious;
};

struct SeirModel {
    int population = 0;
    bool latent_rate_estimated = false;
    bool latent_shape_estimated = false;
    SeirPriors priors;
};

struct SeirRun {
    long iterations = 0;
    long burn_in = 0;
    long thin = 1;
    bool keep_times = false;
};

// What a run returns besides the final state: one row per kept draw of
// beta, latent rate, latent shape, infectious rate, infectious shape and
// log-likelihood, mean times over the kept draws, optionally the times of
// every kept draw (draw-major within each case: element k + draws * j),
// and the moves proposed and accepted (joint, latent alone).
struct SeirDraws {
    std::size_t kept = 0;
    std::vector<double> chains;  // 6 columns, column-major
    std::vector<double> infection_mean, onset_mean;
    std::vector<double> infection_draws, onset_draws;
    double proposed[2] = {0, 0};
    double accepted[2] = {0, 0};
};

constexpr int seir_chain_columns = 6;

}  // namespace labelled
}  // namespace contagium

#endif
