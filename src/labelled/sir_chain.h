/*
 * What a chain of the SIR sampler records (see labelled_chain.h): beta,
 * the period's rate and shape and the log-likelihood of each kept draw,
 * and the cases' infection times.
 */
#ifndef CONTAGIUM_LABELLED_SIR_CHAIN_H
#define CONTAGIUM_LABELLED_SIR_CHAIN_H

#include <vector>

#include "labelled_chain.h"
#include "sir_sampler.h"

namespace contagium {
namespace labelled {

std::vector<const char *> chain_value_names(const SirSampler *);
std::vector<const char *> chain_time_names(const SirSampler *);
void chain_values(const SirSampler &sampler, double *values);
double chain_time(const SirSampler &sampler, int kind, int c);
std::vector<double> chain_proposals(const SirSampler &sampler);
std::vector<double> chain_accepted(const SirSampler &sampler);

using SirChain = SamplerChain<SirSampler>;

}  // namespace labelled
}  // namespace contagium

#endif
