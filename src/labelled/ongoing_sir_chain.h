/*
 * A chain of the SIR sampler for an outbreak still under way. It records
 * beta, the period's rate and shape, the number of unremoved cases and
 * the log-likelihood of each kept draw, and the removed cases' infection
 * times as the other chains do; the unremoved cases' times, whose number
 * changes from draw to draw, go one draw after the other into a buffer
 * the boundary collects after the run.
 */
#ifndef CONTAGIUM_LABELLED_ONGOING_SIR_CHAIN_H
#define CONTAGIUM_LABELLED_ONGOING_SIR_CHAIN_H

#include <vector>

#include "labelled_chain.h"
#include "ongoing_sir_sampler.h"

namespace contagium {
namespace labelled {

class OngoingSirChain : public LabelledChain {
public:
    explicit OngoingSirChain(OngoingSirSampler sampler);

    OngoingSirSampler &sampler() { return sampler_; }

    const std::vector<const char *> &value_names() const override;
    const std::vector<const char *> &time_names() const override;
    int cases() const override { return sampler_.removed(); }
    std::int64_t run(std::int64_t first, std::int64_t last,
                     const RunLength &run, const PieceSink &sink,
                     RandomSource &random, ShapeStep &shape_step,
                     const std::function<bool()> &interrupted) override;
    std::vector<double> values() const override;
    std::vector<double> times(int t) const override;
    std::vector<double> mean_times(int t) const override;
    std::vector<double> proposals() const override;
    std::vector<double> accepted() const override;

    /* The unremoved cases' infection times of every kept draw so far, in
     * draw order (as many of them as the draw's value of `unremoved`). */
    const std::vector<double> &unremoved_draws() const {
        return unremoved_draws_;
    }

private:
    OngoingSirSampler sampler_;
    std::vector<double> time_sums_;
    std::int64_t kept_ = 0;
    std::vector<double> unremoved_draws_;
};

}  // namespace labelled
}  // namespace contagium

#endif
