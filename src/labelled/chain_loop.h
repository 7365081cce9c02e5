/*
 * The iteration loop both labelled chains run: an interrupt check every few
 * iterations, one sampler iteration, and the kept ones handed on.
 */
#ifndef CONTAGIUM_LABELLED_CHAIN_LOOP_H
#define CONTAGIUM_LABELLED_CHAIN_LOOP_H

#include <cstdint>
#include <functional>

#include "random_source.h"
#include "shape_step.h"
#include "sir_chain.h"

namespace contagium {
namespace labelled {

/* Often enough to answer promptly, rarely enough to cost nothing. */
const std::int64_t INTERRUPT_CHECK_EVERY = 256;

/* Runs `run.iterations` iterations of `sampler`, calling record(k) after
 * the k-th kept one (from 0); throws Interrupted when `interrupted` says
 * so. */
template <class Sampler, class Record>
void run_iterations(Sampler &sampler, const RunLength &run,
                    RandomSource &random, ShapeStep &shape_step,
                    const std::function<bool()> &interrupted, Record record)
{
    std::int64_t k = 0;
    for (std::int64_t i = 1; i <= run.iterations; i++) {
        if (i % INTERRUPT_CHECK_EVERY == 0 && interrupted()) {
            throw Interrupted();
        }
        sampler.iterate(random, shape_step);
        if (i <= run.burn_in || (i - run.burn_in) % run.thin != 0) continue;
        record(k);
        k++;
    }
}

}  // namespace labelled
}  // namespace contagium

#endif
