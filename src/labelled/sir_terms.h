/*
 * The labelled SIR history's likelihood terms, from scratch.
 *
 * A population of N individuals; n cases with infection I_j < R_j; the
 * other N - n are never infected. For each infection j, c_j is the number
 * of infectives just before it: infections strictly before I_j minus
 * removals strictly before I_j (a removal at I_j has not yet happened).
 * The history is possible when exactly one case, the earliest, has
 * c_j = 0. The pressure is P = integral of S(t) Inf(t) dt. The labelled
 * log-likelihood is
 *   (n - 1) log beta + sum_{c_j > 0} log c_j - beta P + sum_j log f(R_j - I_j).
 */
#ifndef CONTAGIUM_LABELLED_SIR_TERMS_H
#define CONTAGIUM_LABELLED_SIR_TERMS_H

#include <vector>

#include "period_distribution.h"

namespace contagium {
namespace labelled {

struct SirTerms {
    double pressure;        /* P */
    double sum_log_counts;  /* sum of log c_j over c_j > 0 */
    int zero_counts;        /* number of infections with c_j = 0 */
    bool ordered;           /* every I_j < R_j */

    bool feasible() const { return ordered && zero_counts == 1; }
};

/* By sorting the 2n events; element j of both vectors is case j. */
SirTerms sir_terms_from_scratch(const std::vector<double> &infections,
                                const std::vector<double> &removals,
                                double population);

/* The infection part (n - 1) log beta + sum log c - beta P; -infinity for
 * an impossible history. */
double sir_infection_loglik(const SirTerms &terms, int cases, double beta);

/* The sum of the period log densities of R_j - I_j. */
double sir_period_loglik(const std::vector<double> &infections,
                         const std::vector<double> &removals,
                         const PeriodDistribution &period);

}  // namespace labelled
}  // namespace contagium

#endif
