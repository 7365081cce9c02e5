/*
 * The periods of the cases still infectious when observation ends at T:
 * each has lasted e = T - I so far and only its survival S(e) enters the
 * likelihood. Proposals for their infection times draw e from the density
 * of the elapsed part of a period seen in progress, q(e) = S(e) / mean,
 * which is U * D' with U uniform and D' the size-biased period; as q is
 * proportional to S, the survival cancels from every ratio of a move that
 * proposes from q. Plain mathematics, callable with plain numbers.
 */
#ifndef CONTAGIUM_LABELLED_UNREMOVED_PERIODS_H
#define CONTAGIUM_LABELLED_UNREMOVED_PERIODS_H

#include <vector>

#include "period_distribution.h"
#include "random_source.h"
#include "sir_terms.h"

namespace contagium {
namespace labelled {

/* log S(e) = log P(D > e), 0 for e <= 0. */
double period_log_survival(const PeriodDistribution &period, double e);

/* An elapsed period drawn from q, and log q(e). */
double draw_elapsed(const PeriodDistribution &period, RandomSource &random);
double log_elapsed_density(const PeriodDistribution &period, double e);

/* The log-likelihood of a history observed until T: the removed cases'
 * infections and removals, the unremoved cases' infections (all before
 * T), population N. It is
 *   log C(N - n, m) + (n + m - 1) log beta + sum log c_j - beta P_T
 *     + sum_removed log f(R_j - I_j) + sum_unremoved log S(T - I_k),
 * with P_T the pressure up to T, and the binomial coefficient choosing
 * which of the N - n individuals not removed are the m infected ones;
 * -infinity for an impossible history. The terms are those of
 * sir_terms.h with every unremoved case removed at T. */
struct OngoingHistory {
    std::vector<double> infections;  /* removed cases */
    std::vector<double> removals;
    std::vector<double> unremoved;   /* infections of the unremoved */
    double until;
    double population;
};
SirTerms ongoing_sir_terms(const OngoingHistory &history);
double ongoing_sir_loglik(const OngoingHistory &history,
                          const PeriodDistribution &period, double beta);
/* log C(N - n, m) */
double log_unremoved_choices(double population, int removed, int unremoved);

}  // namespace labelled
}  // namespace contagium

#endif
