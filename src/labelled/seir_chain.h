/*
 * Runs a SeirSampler for a number of iterations (see RunLength in
 * sir_chain.h), writing the kept draws into caller-owned arrays.
 */
#ifndef CONTAGIUM_LABELLED_SEIR_CHAIN_H
#define CONTAGIUM_LABELLED_SEIR_CHAIN_H

#include <functional>

#include "seir_sampler.h"
#include "sir_chain.h"

namespace contagium {
namespace labelled {

/* Where the kept draws go: kept() values per parameter, n mean times, and
 * (may be null) kept() * n times, draws x cases column-major. */
struct SeirChainSink {
    double *beta;
    double *latent_rate;
    double *latent_shape;
    double *rate;
    double *shape;
    double *log_likelihood;
    double *mean_infections;
    double *mean_onsets;
    double *infections;
    double *onsets;
};

/* `interrupted` is asked every few iterations; when it answers true the
 * run stops by throwing Interrupted. */
void run_seir_chain(SeirSampler &sampler, const RunLength &run,
                    const SeirChainSink &sink, RandomSource &random,
                    ShapeStep &shape_step,
                    const std::function<bool()> &interrupted);

}  // namespace labelled
}  // namespace contagium

#endif
