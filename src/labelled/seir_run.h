// A run of the labelled SEIR sampler: `iterations` sweeps, of which those
// after `burn_in` and on the thinning grid are kept. `interrupted` is
// asked now and then; when it says so the run stops and reports it.
#ifndef CONTAGIUM_LABELLED_SEIR_RUN_H
#define CONTAGIUM_LABELLED_SEIR_RUN_H

#include <cstddef>
#include <functional>

#include "seir_sampler.h"
#include "seir_sweep.h"

namespace contagium {
namespace labelled {

// Returns true after a full run and false on a stop. After a stop the rows not reached stay 0 and
// the two mean vectors still hold sums, since the division comes last.
template <class Book, class Rng>
bool run_seir(Book& book, Rng& rng, const SeirModel& model,
              SeirParameters& parameters, const SeirRun& run,
              SeirDraws& draws, const std::function<bool()>& interrupted)
{
    const std::size_t n = book.cases();
    // Integer division drops an incomplete last stretch: 1000 iterations, burn-in 100 and thin 7
    // give 900 / 7 = 128 rows, the last one from iteration 100 + 128 * 7 = 996.
    const long kept = (run.iterations - run.burn_in) / run.thin;
    draws.kept = static_cast<std::size_t>(kept);
    draws.chains.assign(draws.kept * seir_chain_columns, 0.0);
    draws.infection_mean.assign(n, 0.0);
    draws.onset_mean.assign(n, 0.0);
    if (run.keep_times) {
        draws.infection_draws.assign(draws.kept * n, 0.0);
        draws.onset_draws.assign(draws.kept * n, 0.0);
    }
    SeirSweep<Book, Rng> sweep(book, rng, model, parameters);
    std::size_t row = 0;
    for (long it = 1; it <= run.iterations; ++it) {
        // Asked before the sweep of iterations 64, 128 and so on, so a run shorter than 64 is not
        // interrupted.
        if (it % 64 == 0 && interrupted()) return false;
        sweep.sweep(draws.proposed, draws.accepted);
        if (it <= run.burn_in || (it - run.burn_in) % run.thin != 0 ||
            row >= draws.kept)
            continue;
        const double values[seir_chain_columns] = {
            parameters.beta, parameters.latent.rate, parameters.latent.shape,
            parameters.infectious.rate, parameters.infectious.shape,
            sweep.log_likelihood()};
        // Matrices are laid out column by column: with 128 rows kept, column 2 of row 5 is at 5 +
        // 128 * 2 = 261.
        for (int c = 0; c < seir_chain_columns; ++c)
            draws.chains[row + draws.kept * c] = values[c];
        for (std::size_t j = 0; j < n; ++j) {
            draws.infection_mean[j] += book.infection(j);
            draws.onset_mean[j] += book.onset(j);
            if (run.keep_times) {
                draws.infection_draws[row + draws.kept * j] = book.infection(j);
                draws.onset_draws[row + draws.kept * j] = book.onset(j);
            }
        }
        ++row;
    }
    // With no kept row the means stay 0 instead of becoming 0 / 0.
    if (draws.kept > 0) {
        for (std::size_t j = 0; j < n; ++j) {
            draws.infection_mean[j] /= static_cast<double>(draws.kept);
            draws.onset_mean[j] /= static_cast<double>(draws.kept);
        }
    }
    return true;
}

}  // namespace labelled
}  // namespace contagium

#endif
