/*
 * Chooses the partner for a move of the index case and gives the correction for that choice, using
 * weights fixed at construction from the removal order.
 */
#include "index_case_move.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace contagium {
namespace labelled {

// Removals 12, 9, 15 have ranks 2, 1, 3 and weights 0.5, 1, 0.33, total 1.83. Ties rank by case
// number.
IndexCaseChoice::IndexCaseChoice(const std::vector<double> &removals)
    : weights_(removals.size()), total_(0)
{
    std::vector<int> order(removals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
        return removals[i] < removals[j];
    });
    for (std::size_t r = 0; r < order.size(); r++) {
        weights_[order[r]] = 1.0 / static_cast<double>(r + 1);
    }
    for (double w : weights_) total_ += w;
}

int IndexCaseChoice::partner(int a, RandomSource &random) const
{
    /* Inversion of the cumulative weights without a. */
    double u = random.uniform() * (total_ - weights_[a]);
    const int n = static_cast<int>(weights_.size());
    // Returned if rounding leaves u at or above 0 after the last weight; it stays -1 when a is the
    // sole case.
    int last = -1;
    for (int c = 0; c < n; c++) {
        if (c == a) continue;
        last = c;
        u -= weights_[c];
        if (u < 0) return c;
    }
    return last;
}

double IndexCaseChoice::log_ratio(int a, int b, int proposed) const
{
    if (proposed == a) return 0;
    if (proposed != b) return -std::numeric_limits<double>::infinity();
    // With those weights, a = 1 and b = 0 give log(0.83 / (1.33 * 0.5)) = log 1.25.
    return std::log(weights_[a]) - std::log(total_ - weights_[b]) -
           std::log(weights_[b]) + std::log(total_ - weights_[a]);
}

int IndexCaseChoice::index_case(const std::vector<double> &infections)
{
    return static_cast<int>(std::min_element(infections.begin(),
                                             infections.end()) -
                            infections.begin());
}

}  // namespace labelled
}  // namespace contagium
