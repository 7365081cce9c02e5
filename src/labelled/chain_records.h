/*
 * The chains of the labelled samplers (see labelled_chain.h) and what each
 * records: for SIR, beta, the period's rate and shape and the
 * log-likelihood of each kept draw, and the cases' infection times
 * (sir_chain.cpp); for SEIR, beta, the latent rate and shape, the
 * infectious period's rate and shape and the log-likelihood, and the
 * cases' infection and onset times (seir_chain.cpp).
 */
#ifndef CONTAGIUM_LABELLED_CHAIN_RECORDS_H
#define CONTAGIUM_LABELLED_CHAIN_RECORDS_H

#include "labelled_chain.h"
#include "seir_sampler.h"
#include "sir_sampler.h"

namespace contagium {
namespace labelled {

using SirChain = SamplerChain<SirSampler>;
ChainRecord<SirSampler> sir_chain_record();

using SeirChain = SamplerChain<SeirSampler>;
ChainRecord<SeirSampler> seir_chain_record();

}  // namespace labelled
}  // namespace contagium

#endif
