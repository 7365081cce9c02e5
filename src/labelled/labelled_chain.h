/*
 * One chain of a labelled sampler, run in pieces. Between the pieces the R
 * boundary holds the chain (sampler and running sums) behind an external
 * pointer, so that R code runs between them: the interrupt check, progress
 * reports. Each piece writes its kept draws into arrays the caller owns.
 */
#ifndef CONTAGIUM_LABELLED_LABELLED_CHAIN_H
#define CONTAGIUM_LABELLED_LABELLED_CHAIN_H

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "chain_loop.h"
#include "random_source.h"
#include "shape_step.h"

namespace contagium {
namespace labelled {

/* Where a piece's kept draws go, k-th of `kept` in the piece: value j at
 * values[k + j * kept], the time of kind t of case c at
 * times[t][k + c * kept] (draws x cases, column-major), when times are
 * kept at all. */
struct PieceSink {
    std::int64_t kept;
    double *values;
    std::vector<double *> times;
};

class LabelledChain {
public:
    virtual ~LabelledChain() = default;
    /* The recorded values of each kept draw (parameters, then the
     * log-likelihood) and the kinds of times of each case. */
    virtual const std::vector<const char *> &value_names() const = 0;
    virtual const std::vector<const char *> &time_names() const = 0;
    virtual int cases() const = 0;
    /* Runs iterations first .. last (see run_iterations). */
    virtual std::int64_t run(std::int64_t first, std::int64_t last,
                             const RunLength &run, const PieceSink &sink,
                             RandomSource &random, ShapeStep &shape_step,
                             const std::function<bool()> &interrupted) = 0;
    /* The current values (as recorded, log-likelihood last). */
    virtual std::vector<double> values() const = 0;
    /* The current times of kind t, and their mean over the kept draws. */
    virtual std::vector<double> times(int t) const = 0;
    virtual std::vector<double> mean_times(int t) const = 0;
    /* Moves proposed and accepted, by kind. */
    virtual std::vector<double> proposals() const = 0;
    virtual std::vector<double> accepted() const = 0;
    /* The tuned steps of the whole-history moves (their log factors);
     * none for a chain whose moves have no tuned steps. */
    virtual std::vector<double> steps() const { return {}; }
};

/* What a chain of a Sampler records, and how to read it from the
 * sampler: the names of the values of each kept draw (parameters, then
 * the log-likelihood) and of the kinds of times of each case, and the
 * readers of those values, of the time of kind `kind` of case c, and of
 * the counts of moves proposed and accepted, by kind. */
template <class Sampler>
struct ChainRecord {
    std::vector<const char *> value_names;
    std::vector<const char *> time_names;
    void (*values)(const Sampler &sampler, double *values);
    double (*time)(const Sampler &sampler, int kind, int c);
    std::vector<double> (*proposals)(const Sampler &sampler);
    std::vector<double> (*accepted)(const Sampler &sampler);
};

/* A sampler's tuned steps, or none for a sampler without them. */
template <class Sampler>
auto tuned_steps_of(const Sampler &sampler, int)
    -> decltype(sampler.steps()) {
    return sampler.steps();
}
template <class Sampler>
std::vector<double> tuned_steps_of(const Sampler &, long) {
    return {};
}

/* A LabelledChain over a sampler and what it records. */
template <class Sampler>
class SamplerChain : public LabelledChain {
public:
    SamplerChain(Sampler sampler, ChainRecord<Sampler> record)
        : sampler_(std::move(sampler)), record_(std::move(record)),
          time_sums_(record_.time_names.size(),
                     std::vector<double>(sampler_.index().cases(), 0.0)) {}

    const Sampler &sampler() const { return sampler_; }
    Sampler &sampler() { return sampler_; }

    const std::vector<const char *> &value_names() const override {
        return record_.value_names;
    }
    const std::vector<const char *> &time_names() const override {
        return record_.time_names;
    }
    int cases() const override { return sampler_.index().cases(); }

    std::int64_t run(std::int64_t first, std::int64_t last,
                     const RunLength &run, const PieceSink &sink,
                     RandomSource &random, ShapeStep &shape_step,
                     const std::function<bool()> &interrupted) override {
        const int n = cases();
        const int kinds = static_cast<int>(record_.time_names.size());
        const int values = static_cast<int>(record_.value_names.size());
        std::vector<double> current(values);
        return run_iterations(sampler_, first, last, run, random, shape_step,
                              interrupted, [&](std::int64_t k) {
            record_.values(sampler_, current.data());
            for (int j = 0; j < values; j++) {
                sink.values[k + j * sink.kept] = current[j];
            }
            for (int t = 0; t < kinds; t++) {
                for (int c = 0; c < n; c++) {
                    const double time = record_.time(sampler_, t, c);
                    time_sums_[t][c] += time;
                    if (!sink.times.empty()) {
                        sink.times[t][k + c * sink.kept] = time;
                    }
                }
            }
            kept_++;
        });
    }

    std::vector<double> values() const override {
        std::vector<double> v(record_.value_names.size());
        record_.values(sampler_, v.data());
        return v;
    }
    std::vector<double> times(int t) const override {
        std::vector<double> x(cases());
        for (int c = 0; c < cases(); c++) {
            x[c] = record_.time(sampler_, t, c);
        }
        return x;
    }
    std::vector<double> mean_times(int t) const override {
        std::vector<double> x = time_sums_[t];
        if (kept_ > 0) {
            for (double &v : x) v /= kept_;
        }
        return x;
    }
    std::vector<double> proposals() const override {
        return record_.proposals(sampler_);
    }
    std::vector<double> accepted() const override {
        return record_.accepted(sampler_);
    }
    std::vector<double> steps() const override {
        return tuned_steps_of(sampler_, 0);
    }

private:
    Sampler sampler_;
    ChainRecord<Sampler> record_;
    /* Sums over the kept draws of each kind of time, case by case. */
    std::vector<std::vector<double>> time_sums_;
    std::int64_t kept_ = 0;
};

}  // namespace labelled
}  // namespace contagium

#endif
