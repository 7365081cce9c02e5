/*
 * The labelled SEIR history's likelihood terms, from scratch.
 *
 * A population of N individuals; n cases, case j infected at I_j,
 * infectious from its onset M_j, removed at R_j (I_j < M_j < R_j); the
 * other N - n are never infected. Exposed cases do not infect: for each
 * infection j, c_j is the number infectious just before it, onsets
 * strictly before I_j minus removals strictly before I_j. The history is
 * possible when exactly one case, the earliest infected, has c_j = 0. The
 * pressure is P = integral of S(t) Inf(t) dt, S counting those not yet
 * infected and Inf those infectious; equivalently the sum over cases i
 * and all N individuals k of min(R_i, I_k) - min(M_i, I_k), with
 * I_k = infinity for the never infected. The labelled log-likelihood is
 *   (n - 1) log beta + sum_{c_j > 0} log c_j - beta P
 *     + sum_j [log f_L(M_j - I_j) + log f_I(R_j - M_j)].
 * The index case's infection time has a flat prior.
 */
#ifndef CONTAGIUM_LABELLED_SEIR_TERMS_H
#define CONTAGIUM_LABELLED_SEIR_TERMS_H

#include <utility>
#include <vector>

#include "latent_distribution.h"
#include "period_distribution.h"
#include "sir_terms.h"
#include "static_times.h"

namespace contagium {
namespace labelled {

/* The same terms as SIR's; `ordered` means I_j <= M_j <= R_j for every j. */
using SeirTerms = SirTerms;

/* By sorting the 3n events; element j of the three vectors is case j. */
SeirTerms seir_terms_from_scratch(const std::vector<double> &infections,
                                  const std::vector<double> &onsets,
                                  const std::vector<double> &removals,
                                  double population);

/* The same from the infections and onsets as (time, case) pairs in time
 * order and the removals, merged in one pass; counts[p] gets the count
 * of the p-th infection (counts has one element per case). */
SeirTerms seir_terms_in_order(
    const std::vector<std::pair<double, int>> &infections,
    const std::vector<std::pair<double, int>> &onsets,
    const StaticTimes &removals, double population, std::vector<int> &counts);

/* The sums of the latent and infectious log densities of the cases. */
double seir_latent_loglik(const std::vector<double> &infections,
                          const std::vector<double> &onsets,
                          const LatentDistribution &latent);
double seir_period_loglik(const std::vector<double> &onsets,
                          const std::vector<double> &removals,
                          const PeriodDistribution &period);

}  // namespace labelled
}  // namespace contagium

#endif
