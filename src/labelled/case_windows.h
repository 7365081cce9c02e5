/*
 * What a line list may say about a case's unobserved times beyond its
 * removal: the time known, or known to lie in a window [earliest, latest].
 * One CaseWindows holds one kind of time for every case (the start of
 * infectiousness, or the infection); a case with nothing known has the
 * window (-infinity, infinity). The windows restrict the support of the
 * complete-data likelihood: a sampler's state always lies within them.
 */
#ifndef CONTAGIUM_LABELLED_CASE_WINDOWS_H
#define CONTAGIUM_LABELLED_CASE_WINDOWS_H

#include <limits>
#include <vector>

namespace contagium {
namespace labelled {

struct TimeWindow {
    double earliest = -std::numeric_limits<double>::infinity();
    double latest = std::numeric_limits<double>::infinity();

    bool contains(double t) const { return t >= earliest && t <= latest; }
    /* The time itself is known: a move never changes it. */
    bool known() const { return earliest == latest; }
    bool bounded() const {
        return earliest > -std::numeric_limits<double>::infinity() ||
               latest < std::numeric_limits<double>::infinity();
    }
};

class CaseWindows {
public:
    /* No case has a window. */
    CaseWindows() = default;
    /* Case j's window is [earliest[j], latest[j]]; throws
     * std::invalid_argument when the lengths differ or a window is empty. */
    CaseWindows(const std::vector<double> &earliest,
                const std::vector<double> &latest);

    /* No case has a bounded window: the samplers take their unrestricted
     * paths (and draws). */
    bool empty() const { return windows_.empty(); }
    TimeWindow of(int c) const {
        return windows_.empty() ? TimeWindow() : windows_[c];
    }
    bool contains(int c, double t) const {
        return windows_.empty() || windows_[c].contains(t);
    }
    bool known(int c) const { return !windows_.empty() && windows_[c].known(); }
    /* Whether every case's time lies in its window. */
    bool hold(const std::vector<double> &times) const;
    /* Whether any case's time is known. */
    bool any_known() const;
    /* Every window moved by `by`: the windows of a time that follows
     * this one by a fixed length. */
    CaseWindows shifted(double by) const;
    /* The intersection, case by case, with another set of windows; throws
     * std::invalid_argument when one comes out empty. */
    CaseWindows intersect(const CaseWindows &other) const;

private:
    std::vector<TimeWindow> windows_;
};

}  // namespace labelled
}  // namespace contagium

#endif
