/*
 * Turns a period law's family, shape and rate into the log density of one period or into its
 * expected length, switching on the family each time.
 */
#include "seir_periods.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

double PeriodLaw::log_density(double d) const
{
    const double minus_inf = -std::numeric_limits<double>::infinity();
    switch (family) {
    case PeriodFamily::fixed:
        return 0.0;
    case PeriodFamily::exponential:
        return d < 0 ? minus_inf : std::log(rate) - rate * d;
    case PeriodFamily::gamma:
        // At d = 0 the power d^(shape - 1) decides: density 0 above shape 1, `rate` at shape 1,
        // infinite below it.
        if (d < 0 || (d == 0 && shape > 1)) return minus_inf;
        if (d == 0) return shape == 1 ? std::log(rate) : 
            std::numeric_limits<double>::infinity();
        return shape * std::log(rate) - std::lgamma(shape) +
               (shape - 1) * std::log(d) - rate * d;
    case PeriodFamily::weibull:
        if (d < 0 || (d == 0 && shape > 1)) return minus_inf;
        if (d == 0) return shape == 1 ? std::log(rate) :
            std::numeric_limits<double>::infinity();
        return std::log(shape) + std::log(rate) + (shape - 1) * std::log(d) -
               rate * std::pow(d, shape);
    }
    return minus_inf;
}

double PeriodLaw::mean() const
{
    switch (family) {
    case PeriodFamily::fixed: return rate;
    case PeriodFamily::exponential: return 1 / rate;
    case PeriodFamily::gamma: return shape / rate;
    case PeriodFamily::weibull:
        // For shape 2 and rate 4 this is Gamma(1.5) * 4^(-1/2), about 0.886 * 0.5 = 0.443.
        return std::tgamma(1 + 1 / shape) * std::pow(rate, -1 / shape);
    }
    return 0;
}

}  // namespace labelled
}  // namespace contagium
