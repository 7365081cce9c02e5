// A book of the labelled SEIR history that scores every state from
// scratch (seir_score). Slow, O(n log n) per move, and obviously right:
// the reference the incremental book is checked against.
#ifndef CONTAGIUM_LABELLED_SEIR_SCRATCH_BOOK_H
#define CONTAGIUM_LABELLED_SEIR_SCRATCH_BOOK_H

#include <cstddef>
#include <utility>
#include <vector>

#include "seir_likelihood.h"

namespace contagium {
namespace labelled {

class SeirScratchBook {
public:
    SeirScratchBook(std::vector<double> removal, std::vector<double> infection,
                    std::vector<double> onset, int population)
        : removal_(std::move(removal)), infection_(std::move(infection)),
          onset_(std::move(onset)), population_(population)
    {
        rescore();
    }

    std::size_t cases() const { return removal_.size(); }
    double removal(std::size_t j) const { return removal_[j]; }
    double infection(std::size_t j) const { return infection_[j]; }
    double onset(std::size_t j) const { return onset_[j]; }
    bool feasible() const { return score_.feasible; }
    double log_counts() const { return score_.log_counts; }
    double pressure() const { return score_.pressure; }

    void move(std::size_t j, double infection, double onset)
    {
        infection_[j] = infection;
        onset_[j] = onset;
        rescore();
    }

private:
    void rescore()
    {
        score_ = seir_contact_score(infection_, onset_, removal_, population_);
    }

    std::vector<double> removal_, infection_, onset_;
    int population_;
    SeirScore score_;
};

}  // namespace labelled
}  // namespace contagium

#endif
