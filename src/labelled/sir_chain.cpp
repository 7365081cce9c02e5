/*
 * Tells the chain recorder what to take from a SirSampler: four values, one infection time per
 * case, and the counts of proposals and acceptances, through callbacks that only read the sampler.
 */
#include "chain_records.h"

namespace contagium {
namespace labelled {

ChainRecord<SirSampler> sir_chain_record()
{
    return {
        {"beta", "rate", "shape", "logLikelihood"},
        {"infection"},
        [](const SirSampler &sampler, double *values) {
            // The positions follow the names above, so a change to one list needs the same change
            // here.
            values[0] = sampler.beta();
            values[1] = sampler.period().rate;
            values[2] = sampler.period().shape;
            values[3] = sampler.log_likelihood();
        },
        [](const SirSampler &sampler, int, int c) {
            return sampler.index().infection_time(c);
        },
        [](const SirSampler &sampler) {
            return std::vector<double>{
                static_cast<double>(sampler.proposals())};
        },
        [](const SirSampler &sampler) {
            return std::vector<double>{
                static_cast<double>(sampler.accepted())};
        }};
}

}  // namespace labelled
}  // namespace contagium
