/*
 * The iteration loop of every labelled chain: an interrupt check every few
 * iterations, one sampler iteration, and the kept ones handed on. A run
 * may be done in pieces: iterations are numbered over the whole run, so
 * the pieces keep the same iterations and draw the same numbers as one
 * piece would.
 */
#ifndef CONTAGIUM_LABELLED_CHAIN_LOOP_H
#define CONTAGIUM_LABELLED_CHAIN_LOOP_H

#include <cstdint>
#include <functional>

#include "random_source.h"
#include "shape_step.h"

namespace contagium {
namespace labelled {

/* Iteration i (from 1) is kept when i > burn_in and (i - burn_in) is a
 * multiple of thin, so floor((iterations - burn_in) / thin) draws are
 * kept. */
struct RunLength {
    std::int64_t iterations;
    std::int64_t burn_in;
    std::int64_t thin;

    /* Draws kept among iterations 1 .. last. */
    std::int64_t kept_until(std::int64_t last) const {
        return last > burn_in ? (last - burn_in) / thin : 0;
    }
    std::int64_t kept() const { return kept_until(iterations); }
    /* Draws kept among iterations first .. last. */
    std::int64_t kept_between(std::int64_t first, std::int64_t last) const {
        return kept_until(last) - kept_until(first - 1);
    }
    bool keeps(std::int64_t i) const {
        return i > burn_in && (i - burn_in) % thin == 0;
    }
};

/* Often enough to answer promptly, rarely enough to cost nothing. */
const std::int64_t INTERRUPT_CHECK_EVERY = 256;

/* Runs iterations first .. last of `sampler`, calling record(k) after the
 * k-th kept one of these (from 0). Returns the last iteration done: less
 * than `last` when `interrupted`, asked every few iterations, said so. */
template <class Sampler, class Record>
std::int64_t run_iterations(Sampler &sampler, std::int64_t first,
                            std::int64_t last, const RunLength &run,
                            RandomSource &random, ShapeStep &shape_step,
                            const std::function<bool()> &interrupted,
                            Record record)
{
    std::int64_t k = 0;
    for (std::int64_t i = first; i <= last; i++) {
        if (i % INTERRUPT_CHECK_EVERY == 0 && interrupted()) return i - 1;
        sampler.iterate(random, shape_step);
        if (!run.keeps(i)) continue;
        record(k);
        k++;
    }
    return last;
}

}  // namespace labelled
}  // namespace contagium

#endif
