#include "sir_chain.h"

namespace contagium {
namespace labelled {

namespace {
const std::int64_t INTERRUPT_CHECK_EVERY = 256;
}

void run_sir_chain(SirSampler &sampler, const RunLength &run,
                   const SirChainSink &sink, RandomSource &random,
                   ShapeStep &shape_step,
                   const std::function<bool()> &interrupted)
{
    const int n = sampler.index().cases();
    const std::int64_t kept = run.kept();
    for (int c = 0; c < n; c++) sink.mean_times[c] = 0;
    std::int64_t k = 0;
    for (std::int64_t i = 1; i <= run.iterations; i++) {
        if (i % INTERRUPT_CHECK_EVERY == 0 && interrupted()) {
            throw Interrupted();
        }
        sampler.iterate(random, shape_step);
        if (i <= run.burn_in || (i - run.burn_in) % run.thin != 0) continue;
        sink.beta[k] = sampler.beta();
        sink.rate[k] = sampler.period().rate;
        sink.shape[k] = sampler.period().shape;
        sink.log_likelihood[k] = sampler.log_likelihood();
        for (int c = 0; c < n; c++) {
            double t = sampler.index().infection_time(c);
            sink.mean_times[c] += t;
            if (sink.times) sink.times[k + c * kept] = t;
        }
        k++;
    }
    if (kept > 0) {
        for (int c = 0; c < n; c++) sink.mean_times[c] /= kept;
    }
}

}  // namespace labelled
}  // namespace contagium
