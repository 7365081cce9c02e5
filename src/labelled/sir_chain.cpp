#include "sir_chain.h"

#include "chain_loop.h"

namespace contagium {
namespace labelled {

void run_sir_chain(SirSampler &sampler, const RunLength &run,
                   const SirChainSink &sink, RandomSource &random,
                   ShapeStep &shape_step,
                   const std::function<bool()> &interrupted)
{
    const int n = sampler.index().cases();
    const std::int64_t kept = run.kept();
    for (int c = 0; c < n; c++) sink.mean_times[c] = 0;
    run_iterations(sampler, run, random, shape_step, interrupted,
                   [&](std::int64_t k) {
        sink.beta[k] = sampler.beta();
        sink.rate[k] = sampler.period().rate;
        sink.shape[k] = sampler.period().shape;
        sink.log_likelihood[k] = sampler.log_likelihood();
        for (int c = 0; c < n; c++) {
            double t = sampler.index().infection_time(c);
            sink.mean_times[c] += t;
            if (sink.times) sink.times[k + c * kept] = t;
        }
    });
    if (kept > 0) {
        for (int c = 0; c < n; c++) sink.mean_times[c] /= kept;
    }
}

}  // namespace labelled
}  // namespace contagium
