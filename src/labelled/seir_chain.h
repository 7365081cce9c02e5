/*
 * What a chain of the SEIR sampler records (see labelled_chain.h): beta,
 * the latent rate and shape, the infectious period's rate and shape and
 * the log-likelihood of each kept draw, and the cases' infection and
 * onset times.
 */
#ifndef CONTAGIUM_LABELLED_SEIR_CHAIN_H
#define CONTAGIUM_LABELLED_SEIR_CHAIN_H

#include <vector>

#include "labelled_chain.h"
#include "seir_sampler.h"

namespace contagium {
namespace labelled {

std::vector<const char *> chain_value_names(const SeirSampler *);
std::vector<const char *> chain_time_names(const SeirSampler *);
void chain_values(const SeirSampler &sampler, double *values);
double chain_time(const SeirSampler &sampler, int kind, int c);
std::vector<double> chain_proposals(const SeirSampler &sampler);
std::vector<double> chain_accepted(const SeirSampler &sampler);

using SeirChain = SamplerChain<SeirSampler>;

}  // namespace labelled
}  // namespace contagium

#endif
