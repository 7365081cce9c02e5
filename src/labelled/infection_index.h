/*
 * What the SIR and SEIR event indexes share: the cases' infections
 * (movable, each with its count), their fixed removals, the population,
 * a table of log counts and the running likelihood terms. Each index adds
 * the times that make a case infectious and keeps the counts and terms
 * up to date as its moves require.
 */
#ifndef CONTAGIUM_LABELLED_INFECTION_INDEX_H
#define CONTAGIUM_LABELLED_INFECTION_INDEX_H

#include <cmath>
#include <utility>
#include <vector>

#include "movable_times.h"
#include "sir_terms.h"
#include "static_times.h"

namespace contagium {
namespace labelled {

class InfectionIndex {
public:
    int cases() const { return infections_.size(); }
    double population() const { return population_; }
    double infection_time(int c) const { return infections_.time_of(c); }
    double removal_time(int c) const { return removal_by_case_[c]; }
    int count(int c) const {
        return infections_.value_at(infections_.position_of(c));
    }
    const std::vector<double> &infection_times() const {
        return infections_.by_case();
    }
    const std::vector<double> &removal_times() const {
        return removal_by_case_;
    }
    /* The (time, case) pairs of the infections in time order. */
    std::vector<std::pair<double, int>> infection_order() const {
        std::vector<std::pair<double, int>> out(cases());
        for (int p = 0; p < cases(); p++) {
            out[p] = {infections_.time_at(p), infections_.case_at(p)};
        }
        return out;
    }

    SirTerms terms() const {
        return SirTerms{pressure_, sum_log_counts_, zero_counts_, true};
    }

protected:
    /* infections[j], removals[j]: case j; population N >= n. The counts
     * and terms start at zero: the derived index computes them. */
    InfectionIndex(const std::vector<double> &infections,
                   const std::vector<double> &removals, double population)
        : infections_(infections), removals_(removals),
          removal_by_case_(removals), population_(population),
          log_table_(infections.size() + 2, 0.0), pressure_(0),
          sum_log_counts_(0), zero_counts_(0)
    {
        for (std::size_t c = 1; c < log_table_.size(); c++) {
            log_table_[c] = std::log(static_cast<double>(c));
        }
    }

    double log_count(int c) const { return log_table_[c]; }

    MovableTimes infections_;
    StaticTimes removals_;
    std::vector<double> removal_by_case_;
    double population_;
    std::vector<double> log_table_;  /* log 0..n, log 0 stored as 0 */
    double pressure_;
    double sum_log_counts_;
    int zero_counts_;
};

}  // namespace labelled
}  // namespace contagium

#endif
