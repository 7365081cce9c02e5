/*
 * Runs the sampler and stores each kept draw: five scalars and the removed cases' infection times
 * into the caller's sink, the unremoved cases' times into a growing buffer of its own. Sums of the
 * removed cases' times and the number of kept draws build up across calls of run(), and
 * mean_times() divides one by the other. The remaining accessors read the sampler's present state
 * or its counters.
 */
#include "ongoing_sir_chain.h"

#include <utility>

namespace contagium {
namespace labelled {

OngoingSirChain::OngoingSirChain(OngoingSirSampler sampler)
    : sampler_(std::move(sampler)), time_sums_(sampler_.removed(), 0.0) {}

const std::vector<const char *> &OngoingSirChain::value_names() const
{
    static const std::vector<const char *> names{
        "beta", "rate", "shape", "unremoved", "logLikelihood"};
    return names;
}

const std::vector<const char *> &OngoingSirChain::time_names() const
{
    static const std::vector<const char *> names{"infection"};
    return names;
}

std::vector<double> OngoingSirChain::values() const
{
    // Same order as value_names(), since run() writes them by column.
    return {sampler_.beta(), sampler_.period().rate, sampler_.period().shape,
            static_cast<double>(sampler_.unremoved()),
            sampler_.log_likelihood()};
}

std::int64_t OngoingSirChain::run(std::int64_t first, std::int64_t last,
                                  const RunLength &run, const PieceSink &sink,
                                  RandomSource &random, ShapeStep &shape_step,
                                  const std::function<bool()> &interrupted)
{
    const int n = cases();
    return run_iterations(sampler_, first, last, run, random, shape_step,
                          interrupted, [&](std::int64_t k) {
        const std::vector<double> current = values();
        for (std::size_t j = 0; j < current.size(); j++) {
            // Columns of sink.kept entries: with 100 kept draws, value 2 of draw 3 goes to 3 + 2 *
            // 100 = 203.
            sink.values[k + j * sink.kept] = current[j];
        }
        for (int c = 0; c < n; c++) {
            const double time = sampler_.infection_time(c);
            // Summed even when the sink takes no times, so that the means are still available.
            time_sums_[c] += time;
            if (!sink.times.empty()) sink.times[0][k + c * sink.kept] = time;
        }
        for (double t : sampler_.unremoved_times()) {
            unremoved_draws_.push_back(t);
        }
        kept_++;
    });
}

std::vector<double> OngoingSirChain::times(int) const
{
    std::vector<double> x(cases());
    for (int c = 0; c < cases(); c++) x[c] = sampler_.infection_time(c);
    return x;
}

std::vector<double> OngoingSirChain::mean_times(int) const
{
    std::vector<double> x = time_sums_;
    // With no draw kept yet the zero sums are returned, without dividing by zero.
    if (kept_ > 0) {
        for (double &v : x) v /= kept_;
    }
    return x;
}

std::vector<double> OngoingSirChain::proposals() const
{
    return {static_cast<double>(sampler_.time_proposals()),
            static_cast<double>(sampler_.jump_proposals())};
}

std::vector<double> OngoingSirChain::accepted() const
{
    return {static_cast<double>(sampler_.time_accepted()),
            static_cast<double>(sampler_.jump_accepted())};
}

}  // namespace labelled
}  // namespace contagium
