#include "seir_chain.h"

#include "chain_loop.h"

namespace contagium {
namespace labelled {

void run_seir_chain(SeirSampler &sampler, const RunLength &run,
                    const SeirChainSink &sink, RandomSource &random,
                    ShapeStep &shape_step,
                    const std::function<bool()> &interrupted)
{
    const int n = sampler.index().cases();
    const std::int64_t kept = run.kept();
    for (int c = 0; c < n; c++) {
        sink.mean_infections[c] = 0;
        sink.mean_onsets[c] = 0;
    }
    run_iterations(sampler, run, random, shape_step, interrupted,
                   [&](std::int64_t k) {
        sink.beta[k] = sampler.beta();
        sink.latent_rate[k] = sampler.latent().rate;
        sink.latent_shape[k] = sampler.latent().shape;
        sink.rate[k] = sampler.period().rate;
        sink.shape[k] = sampler.period().shape;
        sink.log_likelihood[k] = sampler.log_likelihood();
        const SeirEventIndex &index = sampler.index();
        for (int c = 0; c < n; c++) {
            const double infection = index.infection_time(c);
            const double onset = index.onset_time(c);
            sink.mean_infections[c] += infection;
            sink.mean_onsets[c] += onset;
            if (sink.infections) {
                sink.infections[k + c * kept] = infection;
                sink.onsets[k + c * kept] = onset;
            }
        }
    });
    if (kept > 0) {
        for (int c = 0; c < n; c++) {
            sink.mean_infections[c] /= kept;
            sink.mean_onsets[c] /= kept;
        }
    }
}

}  // namespace labelled
}  // namespace contagium
