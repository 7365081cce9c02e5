/*
 * Builds the records that tell a chain what to store from each sampler: column names, kinds of
 * event times, and functions that read the values, times and move counters. Names and values are
 * matched by position alone, so a change to the order or number of one must be made in the other.
 * The two builders share the name tables and differ in the period columns and the onset times.
 */
#include "grouped_sir_chain.h"

namespace contagium {
namespace labelled {

namespace {
const char *const RATE_NAMES[MAX_GROUP_LAYERS] = {
    "layerRate1", "layerRate2", "layerRate3", "layerRate4",
    "layerRate5", "layerRate6", "layerRate7", "layerRate8"};
// One entry more than the rates: the community has a share too, while its rate is recorded as
// "beta".
const char *const SHARE_NAMES[MAX_GROUP_LAYERS + 1] = {
    "share0", "share1", "share2", "share3", "share4",
    "share5", "share6", "share7", "share8"};
}

// group_layers leaves out the community and must not exceed MAX_GROUP_LAYERS, as it bounds
// unchecked reads of the name tables.
ChainRecord<GroupedSirSampler> grouped_sir_chain_record(int group_layers)
{
    std::vector<const char *> names = {"beta", "rate", "shape"};
    for (int l = 0; l < group_layers; l++) names.push_back(RATE_NAMES[l]);
    for (int l = 0; l <= group_layers; l++) names.push_back(SHARE_NAMES[l]);
    names.push_back("logLikelihood");
    return {
        names,
        {"infection"},
        [](const GroupedSirSampler &sampler, double *values) {
            // Counts the community, so L must equal group_layers + 1. With two group layers the
            // layer rates fill 3 and 4, the shares 5 to 7 and the log-likelihood 8, matching nine
            // names.
            const int L = sampler.layers();
            values[0] = sampler.beta(0);
            values[1] = sampler.period().rate;
            values[2] = sampler.period().shape;
            for (int l = 1; l < L; l++) values[2 + l] = sampler.beta(l);
            for (int l = 0; l < L; l++) {
                values[2 + L + l] = sampler.share(l);
            }
            values[2 + 2 * L] = sampler.log_likelihood();
        },
        [](const GroupedSirSampler &sampler, int, int c) {
            return sampler.index().infection_time(c);
        },
        [](const GroupedSirSampler &sampler) {
            return std::vector<double>{
                static_cast<double>(sampler.proposals())};
        },
        [](const GroupedSirSampler &sampler) {
            return std::vector<double>{
                static_cast<double>(sampler.accepted())};
        }};
}

ChainRecord<GroupedSeirSampler> grouped_seir_chain_record(int group_layers)
{
    std::vector<const char *> names = {"beta", "latentRate", "latentShape",
                                       "rate", "shape"};
    for (int l = 0; l < group_layers; l++) names.push_back(RATE_NAMES[l]);
    for (int l = 0; l <= group_layers; l++) names.push_back(SHARE_NAMES[l]);
    names.push_back("logLikelihood");
    return {
        names,
        {"infection", "onset"},
        [](const GroupedSeirSampler &sampler, double *values) {
            // The two latent columns shift the rest: with two group layers the rates fill 5 and 6,
            // the shares 7 to 9, the log-likelihood 10.
            const int L = sampler.layers();
            values[0] = sampler.beta(0);
            values[1] = sampler.latent().rate;
            values[2] = sampler.latent().shape;
            values[3] = sampler.period().rate;
            values[4] = sampler.period().shape;
            for (int l = 1; l < L; l++) values[4 + l] = sampler.beta(l);
            for (int l = 0; l < L; l++) {
                values[4 + L + l] = sampler.share(l);
            }
            values[4 + 2 * L] = sampler.log_likelihood();
        },
        [](const GroupedSeirSampler &sampler, int kind, int c) {
            // kind is the position in {"infection", "onset"} above.
            return kind == 0 ? sampler.index().infection_time(c)
                             : sampler.index().onset_time(c);
        },
        [](const GroupedSeirSampler &sampler) {
            return std::vector<double>{
                static_cast<double>(sampler.proposals())};
        },
        [](const GroupedSeirSampler &sampler) {
            return std::vector<double>{
                static_cast<double>(sampler.accepted())};
        }};
}

}  // namespace labelled
}  // namespace contagium
