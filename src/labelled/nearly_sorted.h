/*
 * Sorting a sequence that is nearly in order already, as a history's
 * infection times are, taken in their current order, after a small change
 * of all of them: insertion sort, O(n + the number of inversions), with a
 * budget of shifts past which it hands over to std::sort, so that a
 * sequence far from sorted still costs O(n log n). Elements that compare
 * equal may end in either order; give them distinct keys.
 */
#ifndef CONTAGIUM_LABELLED_NEARLY_SORTED_H
#define CONTAGIUM_LABELLED_NEARLY_SORTED_H

#include <algorithm>
#include <cstddef>
#include <vector>

namespace contagium {
namespace labelled {

template <class T>
void sort_nearly_sorted(std::vector<T> &v, std::size_t budget)
{
    std::size_t shifts = 0;
    for (std::size_t i = 1; i < v.size(); i++) {
        T x = v[i];
        std::size_t j = i;
        while (j > 0 && x < v[j - 1]) {
            v[j] = v[j - 1];
            j--;
            if (++shifts > budget) {
                v[j] = x;  /* a permutation of the input again */
                std::sort(v.begin(), v.end());
                return;
            }
        }
        v[j] = x;
    }
}

}  // namespace labelled
}  // namespace contagium

#endif
