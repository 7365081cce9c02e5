/*
 * The chain of the labelled SIR sampler with transmission layers: it
 * records beta (the community's rate), the period's rate and shape, each
 * layer's rate, the expected share of the infections caused by the
 * community and by each layer, and the log-likelihood of each kept draw,
 * and the cases' infection times; the SEIR chain likewise.
 */
#ifndef CONTAGIUM_LABELLED_GROUPED_SIR_CHAIN_H
#define CONTAGIUM_LABELLED_GROUPED_SIR_CHAIN_H

#include "grouped_seir_sampler.h"
#include "grouped_sir_sampler.h"
#include "labelled_chain.h"

namespace contagium {
namespace labelled {

/* The most layers of groups a model may have besides the community. */
constexpr int MAX_GROUP_LAYERS = 8;

using GroupedSirChain = SamplerChain<GroupedSirSampler>;
ChainRecord<GroupedSirSampler> grouped_sir_chain_record(int group_layers);

/* The SEIR chain records the latent rate and shape after beta, and the
 * cases' infection and onset times. */
using GroupedSeirChain = SamplerChain<GroupedSeirSampler>;
ChainRecord<GroupedSeirSampler> grouped_seir_chain_record(int group_layers);

}  // namespace labelled
}  // namespace contagium

#endif
