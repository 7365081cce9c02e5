#include "seir_chain.h"

namespace contagium {
namespace labelled {

namespace {
/* The kinds of moves SeirSampler counts. */
const int MOVE_KINDS = 7;
}

std::vector<const char *> chain_value_names(const SeirSampler *)
{
    return {"beta", "latentRate", "latentShape", "rate", "shape",
            "logLikelihood"};
}

std::vector<const char *> chain_time_names(const SeirSampler *)
{
    return {"infection", "onset"};
}

void chain_values(const SeirSampler &sampler, double *values)
{
    values[0] = sampler.beta();
    values[1] = sampler.latent().rate;
    values[2] = sampler.latent().shape;
    values[3] = sampler.period().rate;
    values[4] = sampler.period().shape;
    values[5] = sampler.log_likelihood();
}

double chain_time(const SeirSampler &sampler, int kind, int c)
{
    return kind == 0 ? sampler.index().infection_time(c)
                     : sampler.index().onset_time(c);
}

std::vector<double> chain_proposals(const SeirSampler &sampler)
{
    std::vector<double> counts(MOVE_KINDS);
    for (int k = 0; k < MOVE_KINDS; k++) {
        counts[k] = static_cast<double>(sampler.proposals(k));
    }
    return counts;
}

std::vector<double> chain_accepted(const SeirSampler &sampler)
{
    std::vector<double> counts(MOVE_KINDS);
    for (int k = 0; k < MOVE_KINDS; k++) {
        counts[k] = static_cast<double>(sampler.accepted(k));
    }
    return counts;
}

}  // namespace labelled
}  // namespace contagium
