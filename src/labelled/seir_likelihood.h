// The complete-data likelihood of a labelled SEIR history, evaluated from
// scratch. Case j is infected at I_j, becomes infectious at its onset M_j
// and is removed at R_j (I_j <= M_j <= R_j); the earliest infection is the
// index case, whose time has a flat prior. With N individuals in all,
//
//   log L = (n - 1) log beta + sum_{j not index} log c_j - beta P
//           + sum_j [log f_L(M_j - I_j) + log f_I(R_j - M_j)],
//
// c_j = number infectious (onset before I_j, removal not before) just
// before I_j, and P = sum over cases i and all N individuals k of
// min(R_i, I_k) - min(M_i, I_k), the N - n never infected having I_k = Inf.
// This is the reference the incremental bookkeeping of the sampler is
// checked against.
#ifndef CONTAGIUM_LABELLED_SEIR_LIKELIHOOD_H
#define CONTAGIUM_LABELLED_SEIR_LIKELIHOOD_H

#include <vector>

#include "seir_periods.h"

namespace contagium {
namespace labelled {

// The terms of the log-likelihood, kept apart so that the full
// conditionals of the rates can be read from them.
struct SeirScore {
    bool feasible = false;
    double log_counts = 0;       // sum of log c_j over non-index infections
    double pressure = 0;         // P
    double latent_log_density = 0;
    double infectious_log_density = 0;
    double total(double beta, int cases) const;
};

// The count and pressure terms alone (no period densities).
SeirScore seir_contact_score(const std::vector<double>& infection,
                             const std::vector<double>& onset,
                             const std::vector<double>& removal,
                             int population);

SeirScore seir_score(const std::vector<double>& infection,
                     const std::vector<double>& onset,
                     const std::vector<double>& removal, int population,
                     const PeriodLaw& latent, const PeriodLaw& infectious);

// Infection pressure of the infectious stretches (onset[i], removal[i])
// on all `population` individuals: the P above.
double seir_pressure(const std::vector<double>& infection,
                     const std::vector<double>& onset,
                     const std::vector<double>& removal, int population);

}  // namespace labelled
}  // namespace contagium

#endif
