#include "gamma_tails.h"

#include <cmath>
#include <limits>

namespace contagium {
namespace labelled {

namespace {

const int MAX_TERMS = 1000;
const double EPS = 1e-16;

/* log of e^-x x^a / Gamma(a), the common factor of both tails. */
double log_prefactor(double a, double x)
{
    return -x + a * std::log(x) - std::lgamma(a);
}

/* log P by its series, accurate for x < a + 1. */
double log_lower_series(double a, double x)
{
    double term = 1.0 / a, sum = term;
    for (int n = 1; n < MAX_TERMS; n++) {
        term *= x / (a + n);
        sum += term;
        if (term < sum * EPS) break;
    }
    return log_prefactor(a, x) + std::log(sum);
}

/* log Q by its continued fraction (modified Lentz), for x >= a + 1. */
double log_upper_fraction(double a, double x)
{
    const double tiny = 1e-300;
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < MAX_TERMS; i++) {
        double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < EPS) break;
    }
    return log_prefactor(a, x) + std::log(h);
}

double log1m_exp(double v)
{
    return v > -M_LN2 ? std::log(-std::expm1(v)) : std::log1p(-std::exp(v));
}

}  // namespace

double log_gamma_lower(double a, double x)
{
    if (!(x > 0)) return -std::numeric_limits<double>::infinity();
    return x < a + 1 ? log_lower_series(a, x)
                     : log1m_exp(log_upper_fraction(a, x));
}

double log_gamma_upper(double a, double x)
{
    if (!(x > 0)) return 0;
    return x < a + 1 ? log1m_exp(log_lower_series(a, x))
                     : log_upper_fraction(a, x);
}

TailPosition gamma_tail_position(double a, double x)
{
    double lower = log_gamma_lower(a, x);
    if (lower < -M_LN2) return TailPosition{lower, true};
    return TailPosition{log_gamma_upper(a, x), false};
}

double gamma_tail_quantile(double a, double log_p, bool lower)
{
    /* Halley steps in y = log x on the log tail, kept inside a bracket
     * (wide enough for every double) that each step narrows; a step that
     * would leave it bisects instead. */
    auto tail = [a, lower](double y) {
        double x = std::exp(y);
        return lower ? log_gamma_lower(a, x) : log_gamma_upper(a, x);
    };
    double lo = -745, hi = 710;
    /* Start from the Wilson-Hilferty approximation where it is finite. */
    double p = std::exp(log_p), y = std::log(a);
    if (p > 0 && p < 1) {
        double q = lower ? p : 1 - p;
        /* A rough normal quantile (Tukey lambda) is enough for a start. */
        double z = (std::pow(q, 0.14) - std::pow(1 - q, 0.14)) / 0.1975;
        double w = 1 - 1 / (9 * a) + z / (3 * std::sqrt(a));
        if (w > 0) y = std::log(a) + 3 * std::log(w);
    }
    for (int i = 0; i < 200; i++) {
        double at = tail(y), value = at - log_p;
        /* Close enough already: a further step would move y by less than
         * the rounding of the tail itself. */
        if (std::fabs(value) <= 1e-15 * std::max(1.0, std::fabs(log_p))) {
            break;
        }
        bool below = lower ? value < 0 : value > 0;  /* root lies above y */
        if (below) lo = y; else hi = y;
        /* Halley's step. With h = x f(x): d/dy log P = h / P and
         * d/dy log Q = -h / Q; in both cases the second derivative is
         * g'(a - x) - g'^2, as d/dy log h = a - x. */
        double x = std::exp(y);
        double slope = std::exp(log_prefactor(a, x) - at);
        if (!lower) slope = -slope;
        double curve = slope * (a - x) - slope * slope;
        double next = y - 2 * value * slope /
                          (2 * slope * slope - value * curve);
        /* Converged before the bracket is consulted: at the root a step
         * below the rounding of y gives next == y, which the bracket just
         * set to y would refuse, sending the search to the middle of the
         * bracket (hundreds of log units away) with too few steps left to
         * come back. */
        if (std::isfinite(next) &&
            std::fabs(next - y) < 1e-14 * std::max(1.0, std::fabs(y))) {
            y = next;
            break;
        }
        if (!(next > lo && next < hi) || !std::isfinite(next)) {
            next = 0.5 * (lo + hi);
        }
        y = next;
    }
    return std::exp(y);
}

}  // namespace labelled
}  // namespace contagium
