#include "sir_chain.h"

namespace contagium {
namespace labelled {

std::vector<const char *> chain_value_names(const SirSampler *)
{
    return {"beta", "rate", "shape", "logLikelihood"};
}

std::vector<const char *> chain_time_names(const SirSampler *)
{
    return {"infection"};
}

void chain_values(const SirSampler &sampler, double *values)
{
    values[0] = sampler.beta();
    values[1] = sampler.period().rate;
    values[2] = sampler.period().shape;
    values[3] = sampler.log_likelihood();
}

double chain_time(const SirSampler &sampler, int, int c)
{
    return sampler.index().infection_time(c);
}

std::vector<double> chain_proposals(const SirSampler &sampler)
{
    return {static_cast<double>(sampler.proposals())};
}

std::vector<double> chain_accepted(const SirSampler &sampler)
{
    return {static_cast<double>(sampler.accepted())};
}

}  // namespace labelled
}  // namespace contagium
