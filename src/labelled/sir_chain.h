/*
 * Runs a SirSampler for a number of iterations, writing the kept draws
 * into caller-owned arrays. Iteration i (1-based) is kept when i > burn_in
 * and (i - burn_in) is a multiple of thin, so floor((iterations - burn_in)
 * / thin) draws are kept.
 */
#ifndef CONTAGIUM_LABELLED_SIR_CHAIN_H
#define CONTAGIUM_LABELLED_SIR_CHAIN_H

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "random_source.h"
#include "shape_step.h"
#include "sir_sampler.h"

namespace contagium {
namespace labelled {

struct RunLength {
    std::int64_t iterations;
    std::int64_t burn_in;
    std::int64_t thin;

    std::int64_t kept() const {
        return iterations > burn_in ? (iterations - burn_in) / thin : 0;
    }
};

/* Where the kept draws go; each array holds kept() values, mean_times n,
 * and times (may be null) kept() * n values, draw by draw within each
 * case (column-major, draws x cases). */
struct SirChainSink {
    double *beta;
    double *rate;
    double *shape;
    double *log_likelihood;
    double *mean_times;
    double *times;
};

/* Thrown when the check for a user interrupt reports one. */
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted by the user") {}
};

/* `interrupted` is asked every few iterations; when it answers true the
 * run stops by throwing Interrupted. */
void run_sir_chain(SirSampler &sampler, const RunLength &run,
                   const SirChainSink &sink, RandomSource &random,
                   ShapeStep &shape_step,
                   const std::function<bool()> &interrupted);

}  // namespace labelled
}  // namespace contagium

#endif
