/*
 * Checks and combines the per-case windows, with an empty windows_ standing for no restriction on
 * any case. The constructor and intersect refuse empty windows by throwing. Both shifted and
 * intersect work on copies, leaving their operands unchanged.
 */
#include "case_windows.h"

#include <algorithm>
#include <stdexcept>

namespace contagium {
namespace labelled {

CaseWindows::CaseWindows(const std::vector<double> &earliest,
                         const std::vector<double> &latest)
{
    if (earliest.size() != latest.size()) {
        throw std::invalid_argument("window ends of different lengths");
    }
    bool any = false;
    std::vector<TimeWindow> windows(earliest.size());
    for (std::size_t j = 0; j < earliest.size(); j++) {
        /* NaN ends are refused with the empty windows. */
        if (!(earliest[j] <= latest[j])) {
            throw std::invalid_argument("a window whose earliest time is "
                                        "after its latest");
        }
        windows[j] = TimeWindow{earliest[j], latest[j]};
        any = any || windows[j].bounded();
    }
    // Windows that are all infinite are dropped, so such input behaves like the default object and
    // its length no longer matters to intersect.
    if (any) windows_ = std::move(windows);
}

bool CaseWindows::hold(const std::vector<double> &times) const
{
    if (windows_.empty()) return true;
    for (std::size_t j = 0; j < times.size(); j++) {
        // Times are matched to windows by position, so `times` must not be longer than windows_
        // once any are stored.
        if (!windows_[j].contains(times[j])) return false;
    }
    return true;
}

bool CaseWindows::any_known() const
{
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const TimeWindow &w) { return w.known(); });
}

CaseWindows CaseWindows::shifted(double by) const
{
    CaseWindows out(*this);
    for (TimeWindow &w : out.windows_) {
        // Infinite ends stay infinite under a finite shift, and a known time stays known because
        // its two equal ends move alike.
        w.earliest += by;
        w.latest += by;
    }
    return out;
}

CaseWindows CaseWindows::intersect(const CaseWindows &other) const
{
    if (windows_.empty()) return other;
    if (other.windows_.empty()) return *this;
    if (windows_.size() != other.windows_.size()) {
        throw std::invalid_argument("windows of different numbers of cases");
    }
    CaseWindows out(*this);
    for (std::size_t j = 0; j < windows_.size(); j++) {
        TimeWindow &w = out.windows_[j];
        // The later start and the earlier end remain: [1, 5] and [3, 8] give [3, 5]. Windows that
        // only touch, as [1, 3] and [3, 8], give the known time 3 and pass the check below.
        w.earliest = std::max(w.earliest, other.windows_[j].earliest);
        w.latest = std::min(w.latest, other.windows_[j].latest);
        if (!(w.earliest <= w.latest)) {
            throw std::invalid_argument("windows that exclude each other");
        }
    }
    return out;
}

}  // namespace labelled
}  // namespace contagium
