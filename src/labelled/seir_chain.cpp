/*
 * Builds the record through which a chain reads an SeirSampler: two lists of names, then functions
 * that fetch the values, the case times and the move counters. Names and functions are tied by
 * position alone, so a change to one list needs the same change in its function.
 */
#include "chain_records.h"

namespace contagium {
namespace labelled {

namespace {

/* The kinds of moves SeirSampler counts. */
const int MOVE_KINDS = 9;

std::vector<double> move_counts(const SeirSampler &sampler, bool accepted)
{
    std::vector<double> counts(MOVE_KINDS);
    for (int k = 0; k < MOVE_KINDS; k++) {
        counts[k] = static_cast<double>(accepted ? sampler.accepted(k)
                                                 : sampler.proposals(k));
    }
    return counts;
}

}  // namespace

// The last two functions give proposals first, then acceptances; both have the same type, so
// swapping them would still compile.
ChainRecord<SeirSampler> seir_chain_record()
{
    return {
        {"beta", "latentRate", "latentShape", "rate", "shape",
         "logLikelihood"},
        {"infection", "onset"},
        [](const SeirSampler &sampler, double *values) {
            values[0] = sampler.beta();
            values[1] = sampler.latent().rate;
            values[2] = sampler.latent().shape;
            values[3] = sampler.period().rate;
            values[4] = sampler.period().shape;
            values[5] = sampler.log_likelihood();
        },
        [](const SeirSampler &sampler, int kind, int c) {
            // Kind 0 is the first time name, infection; any other kind reads the onset.
            return kind == 0 ? sampler.index().infection_time(c)
                             : sampler.index().onset_time(c);
        },
        [](const SeirSampler &sampler) { return move_counts(sampler, false); },
        [](const SeirSampler &sampler) { return move_counts(sampler, true); }};
}

}  // namespace labelled
}  // namespace contagium
