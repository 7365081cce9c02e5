/*
 * The random numbers the labelled engine draws. The engine sees only this
 * interface; the R boundary backs it with R's generator (so set.seed()
 * reproduces a run) and the C++ tests with std::mt19937.
 */
#ifndef CONTAGIUM_LABELLED_RANDOM_SOURCE_H
#define CONTAGIUM_LABELLED_RANDOM_SOURCE_H

namespace contagium {
namespace labelled {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    /* Uniform on (0, 1). */
    virtual double uniform() = 0;
    /* Exponential with rate 1. */
    virtual double exponential() = 0;
    /* Gamma with the given shape and rate 1. */
    virtual double standard_gamma(double shape) = 0;
    /* Standard normal. */
    virtual double normal() = 0;

    double gamma(double shape, double rate) {
        return standard_gamma(shape) / rate;
    }
    /* A uniform index in 0 .. count - 1. */
    int index(int count) {
        int k = static_cast<int>(uniform() * count);
        return k < count ? k : count - 1;
    }
};

}  // namespace labelled
}  // namespace contagium

#endif
