/*
 * Passes R's gamma generator the scale it takes, 1 / rate.
 */
#include "r_random.h"

#include <Rmath.h>

namespace contagium {
namespace labelled {

double RRandom::gamma(double shape, double rate)
{
    return Rf_rgamma(shape, 1 / rate);
}

}  // namespace labelled
}  // namespace contagium
