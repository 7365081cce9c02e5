// Random numbers from R's generator for the labelled SEIR sampler, and
// the interrupt check; used only by the boundary, which holds R's random
// number state (GetRNGstate/PutRNGstate) around the run.
#ifndef CONTAGIUM_LABELLED_R_RANDOM_H
#define CONTAGIUM_LABELLED_R_RANDOM_H

#include <R.h>
#include <Rinternals.h>

#include <functional>

#include "contagium.h"

namespace contagium {
namespace labelled {

class RRandom {
public:
    double uniform() { return unif_rand(); }
    double exponential(double rate) { return exp_rand() / rate; }
    double gamma(double shape, double rate);

    // One slice-sampling update of a shape on [0.01, 100] by the package's
    // stepping-out and shrinkage routines.
    double slice_shape(const std::function<double(double)>& log_density,
                       double x0)
    {
        void* data = const_cast<std::function<double(double)>*>(&log_density);
        const double y = log_density(x0) - exp_rand();
        double lo, hi, x = x0;
        steppingOut(y, x0, data, &call, &lo, &hi);
        steppingOutShrinkage(y, &x, data, &call, lo, hi);
        return x;
    }

private:
    static double call(double x, void* data)
    {
        return (*static_cast<const std::function<double(double)>*>(data))(x);
    }
};

inline void check_interrupt(void*) { R_CheckUserInterrupt(); }

// TRUE when the user has asked to stop: R_CheckUserInterrupt jumps only
// inside R_ToplevelExec, so every C++ frame unwinds normally.
inline bool r_interrupted()
{
    return R_ToplevelExec(check_interrupt, nullptr) == FALSE;
}

}  // namespace labelled
}  // namespace contagium

#endif
