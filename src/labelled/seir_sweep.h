// The sweep of the labelled SEIR sampler, over any book and generator:
//   Book: log_counts(), pressure(), feasible(), infection(j), onset(j),
//         removal(j), cases(), move(j, infection, onset) (applies a move;
//         moving back undoes it);
//   Rng:  uniform(), exponential(rate), gamma(shape, rate), and
//         slice_shape(log_density, x0) for the shape domain [0.01, 100].
#ifndef CONTAGIUM_LABELLED_SEIR_SWEEP_H
#define CONTAGIUM_LABELLED_SEIR_SWEEP_H

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "seir_conditionals.h"
#include "seir_sampler.h"

namespace contagium {
namespace labelled {

// A period drawn from a law (a fixed law gives its length).
template <class Rng>
double draw_period(const PeriodLaw& law, Rng& rng)
{
    switch (law.family) {
    case PeriodFamily::fixed: return law.rate;
    case PeriodFamily::exponential: return rng.exponential(law.rate);
    case PeriodFamily::gamma: return rng.gamma(law.shape, law.rate);
    case PeriodFamily::weibull:
        // Survival exp(-rate d^shape): d = (E / rate)^(1 / shape), E ~ Exp(1).
        return std::pow(rng.exponential(1.0) / law.rate, 1.0 / law.shape);
    }
    return 0;
}

// One sweep draws the parameters given the history in the book, then moves the history case by
// case given those parameters. The laws and beta are written in place through p_, so the case
// moves propose from the values just drawn. The referenced objects must outlive this one, and the
// book must keep its number of cases.
template <class Book, class Rng>
class SeirSweep {
public:
    SeirSweep(Book& book, Rng& rng, const SeirModel& model,
              SeirParameters& parameters)
        : book_(book), rng_(rng), model_(model), p_(parameters),
          n_(book.cases()), periods_(n_)
    {
    }

    // Adds to the caller's counters without resetting them: element 0 counts joint moves of onset
    // and infection, element 1 moves of the infection alone.
    void sweep(double proposed[2], double accepted[2])
    {
        update_beta();
        update_latent();
        update_infectious();
        const bool latent_moves = p_.latent.family != PeriodFamily::fixed;
        for (std::size_t j = 0; j < n_; ++j) {
            const double l = draw_period(p_.latent, rng_);
            const double d = draw_period(p_.infectious, rng_);
            const double onset = book_.removal(j) - d;
            proposed[0] += 1;
            if (try_move(j, onset - l, onset)) accepted[0] += 1;
            // With a fixed latent period the joint move already carries the infection along at
            // that distance from the onset, so a move of the infection alone has nothing to
            // choose.
            if (!latent_moves) continue;
            const double l_alone = draw_period(p_.latent, rng_);
            proposed[1] += 1;
            // The onset is read again because the joint move may just have changed it.
            if (try_move(j, book_.onset(j) - l_alone, book_.onset(j)))
                accepted[1] += 1;
        }
    }

    // The log-likelihood of the current state: the book's terms and each
    // case's own period densities.
    double log_likelihood() const
    {
        if (!book_.feasible()) return -std::numeric_limits<double>::infinity();
        double densities = 0;
        for (std::size_t j = 0; j < n_; ++j) {
            densities += p_.latent.log_density(book_.onset(j) -
                                               book_.infection(j));
            densities += p_.infectious.log_density(book_.removal(j) -
                                                   book_.onset(j));
        }
        return (static_cast<double>(n_) - 1) * std::log(p_.beta) +
               book_.log_counts() - p_.beta * book_.pressure() + densities;
    }

private:
    // Applies the move first, as the book scores only the state it holds, and moves back on
    // rejection. Callers must draw the changed periods from the current laws: the proposal density
    // then cancels the case's own period densities, which is why they are absent from the ratio.
    bool try_move(std::size_t j, double infection, double onset)
    {
        const double old_infection = book_.infection(j);
        const double old_onset = book_.onset(j);
        // Written as a negation so that a NaN time is refused too, before it reaches the book.
        if (!(infection <= onset && onset <= book_.removal(j))) return false;
        // Periods of length zero have no density under shapes above 1 and
        // carry no information: treat them as outside the support.
        if (!(onset < book_.removal(j))) return false;
        const double counts = book_.log_counts();
        const double pressure = book_.pressure();
        book_.move(j, infection, onset);
        bool keep = book_.feasible();
        if (keep) {
            // If the log counts rise by 0.7 and the pressure by 10 at beta 0.05, the ratio is 0.7
            // - 0.5 = 0.2 and the move is kept without drawing a uniform. A pressure rise of 20
            // gives -0.3, kept with probability exp(-0.3), about 0.74.
            const double log_ratio = (book_.log_counts() - counts) -
                                     p_.beta * (book_.pressure() - pressure);
            keep = log_ratio >= 0 || std::log(rng_.uniform()) < log_ratio;
        }
        if (!keep) book_.move(j, old_infection, old_onset);
        return keep;
    }

    void update_beta()
    {
        const GammaLaw law = conjugate(model_.priors.beta,
                                       static_cast<double>(n_) - 1,
                                       book_.pressure());
        p_.beta = rng_.gamma(law.shape, law.rate);
    }

    void update_latent()
    {
        // A known latent rate also leaves the shape untouched, whatever latent_shape_estimated
        // says.
        if (!model_.latent_rate_estimated) return;
        for (std::size_t j = 0; j < n_; ++j)
            periods_[j] = book_.onset(j) - book_.infection(j);
        const PeriodSums sums = period_sums(periods_);
        PeriodLaw& law = p_.latent;
        if (model_.latent_shape_estimated) {
            // The shape is drawn with the rate held at its current value, and the rate afterwards
            // given the new shape, so the order of the two steps matters.
            const double rate = law.rate;
            const GammaPrior prior = model_.priors.latent_shape;
            law.shape = rng_.slice_shape(
                [&](double k) {
                    return gamma_shape_log_density(k, sums, rate, prior);
                },
                law.shape);
        }
        // Each gamma period adds its shape to the rate's conditional: 20 cases with shape 2.5
        // count as 50, while 20 exponential ones count as 20.
        const double k = law.family == PeriodFamily::gamma ? law.shape : 1;
        const GammaLaw rate = conjugate(model_.priors.latent_rate,
                                        sums.count * k, sums.sum);
        law.rate = rng_.gamma(rate.shape, rate.rate);
    }

    void update_infectious()
    {
        for (std::size_t j = 0; j < n_; ++j)
            periods_[j] = book_.removal(j) - book_.onset(j);
        const PeriodSums sums = period_sums(periods_);
        PeriodLaw& law = p_.infectious;
        const GammaPrior shape_prior = model_.priors.period_shape;
        switch (law.family) {
        case PeriodFamily::exponential: {
            const GammaLaw rate =
                conjugate(model_.priors.period_rate, sums.count, sums.sum);
            law.rate = rng_.gamma(rate.shape, rate.rate);
            break;
        }
        case PeriodFamily::gamma: {
            const double rate_now = law.rate;
            law.shape = rng_.slice_shape(
                [&](double a) {
                    return gamma_shape_log_density(a, sums, rate_now,
                                                   shape_prior);
                },
                law.shape);
            const GammaLaw rate = conjugate(model_.priors.period_rate,
                                            sums.count * law.shape, sums.sum);
            law.rate = rng_.gamma(rate.shape, rate.rate);
            break;
        }
        case PeriodFamily::weibull: {
            const double theta = law.rate;
            law.shape = rng_.slice_shape(
                [&](double a) {
                    return weibull_shape_log_density(a, periods_, sums, theta,
                                                     shape_prior);
                },
                law.shape);
            // Under survival exp(-theta d^a) the statistic for theta is the sum of d^a, taken at
            // the shape just drawn: periods 1, 2 and 3 at shape 2 give 1 + 4 + 9 = 14.
            double powers = 0;
            for (double d : periods_) powers += std::pow(d, law.shape);
            const GammaLaw rate =
                conjugate(model_.priors.period_rate, sums.count, powers);
            law.rate = rng_.gamma(rate.shape, rate.rate);
            break;
        }
        case PeriodFamily::fixed:
            break;
        }
    }

    Book& book_;
    Rng& rng_;
    const SeirModel& model_;
    SeirParameters& p_;
    // Must stay declared before periods_, whose size is initialised from it.
    std::size_t n_;
    std::vector<double> periods_;
};

}  // namespace labelled
}  // namespace contagium

#endif
