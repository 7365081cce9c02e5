#include "truncated_periods.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gamma_tails.h"

namespace contagium {
namespace labelled {

namespace {

const double INF = std::numeric_limits<double>::infinity();

/* The standardised variable of a period: rate d for exponential and gamma
 * periods (standard exponential, standard gamma), rate d^a for Weibull
 * periods (standard exponential). */
double standardised(const PeriodDistribution &period, double d)
{
    if (d == INF) return INF;
    return period.family == PeriodFamily::weibull
               ? period.rate * std::pow(d, period.shape)
               : period.rate * d;
}

double from_standardised(const PeriodDistribution &period, double x)
{
    return period.family == PeriodFamily::weibull
               ? std::pow(x / period.rate, 1 / period.shape)
               : x / period.rate;
}

bool standard_gamma(const PeriodDistribution &period)
{
    return period.family == PeriodFamily::gamma && period.shape != 1;
}

double log_lower(double a, double x)
{
    if (x <= 0) return -INF;
    if (x == INF) return 0;
    return log_gamma_lower(a, x);
}

double log_upper(double a, double x)
{
    if (x <= 0) return 0;
    if (x == INF) return -INF;
    return log_gamma_upper(a, x);
}

/* The gamma interval is handled in the tail that keeps its accuracy: the
 * upper one when the interval starts above the shape (about the median). */
bool in_upper_tail(double a, double low) { return low >= a; }

}  // namespace

double log_mass_between(const PeriodDistribution &period, double low,
                        double high)
{
    const double xl = standardised(period, std::max(low, 0.0));
    const double xh = standardised(period, high);
    if (!(xh > xl)) return -INF;
    if (!standard_gamma(period)) {
        /* exp(-xl) - exp(-xh) */
        return -xl + std::log(-std::expm1(-(xh - xl)));
    }
    const double a = period.shape;
    if (in_upper_tail(a, xl)) {
        const double ql = log_upper(a, xl), qh = log_upper(a, xh);
        return ql + std::log1p(-std::exp(qh - ql));
    }
    const double pl = log_lower(a, xl), ph = log_lower(a, xh);
    return ph + std::log1p(-std::exp(pl - ph));
}

double draw_between(const PeriodDistribution &period, double low,
                    double high, RandomSource &random)
{
    const double xl = standardised(period, std::max(low, 0.0));
    const double xh = standardised(period, high);
    const double u = random.uniform();
    double x;
    if (!standard_gamma(period)) {
        /* Exponential on [xl, xh]: xl plus an exponential truncated to
         * xh - xl. */
        x = xl - std::log1p(u * std::expm1(-(xh - xl)));
    } else {
        const double a = period.shape;
        if (in_upper_tail(a, xl)) {
            /* Q uniform between Q(xh) and Q(xl). */
            const double ql = log_upper(a, xl), qh = log_upper(a, xh);
            const double log_q = ql + std::log(u + (1 - u) * std::exp(qh - ql));
            x = gamma_tail_quantile(a, log_q, false);
        } else {
            const double pl = log_lower(a, xl), ph = log_lower(a, xh);
            const double log_p = ph + std::log(u + (1 - u) * std::exp(pl - ph));
            x = gamma_tail_quantile(a, log_p, true);
        }
    }
    /* Rounding of the inversion must not leave the interval. */
    x = std::min(std::max(x, xl), xh);
    return std::min(std::max(from_standardised(period, x), low), high);
}

PeriodDistribution as_period(const LatentDistribution &latent)
{
    if (latent.family == LatentFamily::gamma) {
        return PeriodDistribution{PeriodFamily::gamma, latent.rate,
                                  latent.shape};
    }
    return PeriodDistribution{PeriodFamily::exponential, latent.rate, 1.0};
}

}  // namespace labelled
}  // namespace contagium
