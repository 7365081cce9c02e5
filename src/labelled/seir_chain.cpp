#include "seir_chain.h"

namespace contagium {
namespace labelled {

namespace {
const std::int64_t INTERRUPT_CHECK_EVERY = 256;
}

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
    std::int64_t k = 0;
    for (std::int64_t i = 1; i <= run.iterations; i++) {
        if (i % INTERRUPT_CHECK_EVERY == 0 && interrupted()) {
            throw Interrupted();
        }
        sampler.iterate(random, shape_step);
        if (i <= run.burn_in || (i - run.burn_in) % run.thin != 0) continue;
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
        k++;
    }
    if (kept > 0) {
        for (int c = 0; c < n; c++) {
            sink.mean_infections[c] /= kept;
            sink.mean_onsets[c] /= kept;
        }
    }
}

}  // namespace labelled
}  // namespace contagium
