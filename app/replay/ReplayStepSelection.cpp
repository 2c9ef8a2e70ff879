/*
 * Picks which events of a window a replay step reads, seeing them one at a time in id order. New
 * sweeps enter a ring, and those pushed out of it are thinned to one per grid row and settings.
 * Scans have a ring of their own that just forgets the oldest. The id lists are put together at
 * the end from both stores.
 */
#include "replay/ReplayStepSelection.h"

#include "state/SweepHistory.h"

#include <algorithm>

namespace {

// Appends to a ring of at most limit entries; the entry pushed out, if any,
// goes to evicted.
template <typename Entry, typename Evicted>
void pushToRing(std::vector<Entry>& ring, size_t& head, size_t limit, const Entry& entry, Evicted evicted)
{
    // The head stays 0 until the ring is full; from then on it marks the oldest entry.
    if (ring.size() < limit) {
        ring.push_back(entry);
        return;
    }
    // Handed on before the slot is overwritten, since the callback gets a reference into it.
    evicted(ring[head]);
    ring[head] = entry;
    head = (head + 1) % limit;
}

template <typename Entry>
std::vector<Entry> ringInOrder(const std::vector<Entry>& ring, size_t head)
{
    std::vector<Entry> ordered(ring.begin() + static_cast<std::ptrdiff_t>(head), ring.end());
    ordered.insert(ordered.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(head));
    return ordered;
}

} // namespace

ReplayStepLimits ReplayStepLimits::forWindow(int64_t startMs, int64_t spanMs, int64_t scansFromMs)
{
    ReplayStepLimits limits;
    limits.gridStartMs = startMs;
    // Rounds up so the window never needs more than windowRows rows: 10000 ms gives (10000 + 4095)
    // / 4096 = 3 ms. An empty or negative span gives 1, never a zero divisor.
    limits.rowMs = std::max<int64_t>(1, (std::max<int64_t>(spanMs, 0) + windowRows - 1) / windowRows);
    limits.scansFromMs = scansFromMs;
    return limits;
}

int64_t ReplayStepLimits::rowOf(int64_t timeMs) const { return sweepGridRow(timeMs, gridStartMs, rowMs); }

ReplayStepSelection::ReplayStepSelection(const ReplayStepLimits& limits) : limits_(limits) {}

void ReplayStepSelection::add(const HistoryEvent& event)
{
    switch (event.type) {
    case HistoryEventType::TracesCleared:
        cleared_ = true;
        thinned_.clear();
        newest_.clear();
        // The heads must go back with the rings, because reading a part-filled ring relies on a
        // head of 0.
        newestHead_ = 0;
        scans_.clear();
        scansHead_ = 0;
        break;
    case HistoryEventType::SpectrumSweep:
        pushToRing(newest_, newestHead_, ReplayStepLimits::newestSweeps,
                   Sweep{event.id, event.appStateId, limits_.rowOf(event.timestamp)},
                   [this](const Sweep& older) { thin(older); });
        break;
    case HistoryEventType::AccessPointList:
        if (event.timestamp >= limits_.scansFromMs) {
            pushToRing(scans_, scansHead_, ReplayStepLimits::newestScans, event.id, [](int64_t) {});
        }
        break;
    default:
        break;
    }
}

void ReplayStepSelection::thin(const Sweep& sweep)
{
    // The newest sweep of a row stands for the row; sweeps of other settings
    // (another band) between them keep their own.
    const auto sameSettings = std::find_if(thinned_.rbegin(), thinned_.rend(),
                                           [&sweep](const Sweep& kept) { return kept.appStateId == sweep.appStateId; });
    if (sameSettings != thinned_.rend() && sameSettings->row == sweep.row) {
        *sameSettings = sweep;
        // Moves the replaced entry to the end to keep id order: A, B and a newer A in the same row
        // become B, A.
        std::rotate(sameSettings.base() - 1, sameSettings.base(), thinned_.end());
        return;
    }
    thinned_.push_back(sweep);
}

std::vector<int64_t> ReplayStepSelection::sweepIds() const
{
    std::vector<int64_t> ids;
    ids.reserve(thinned_.size() + newest_.size());
    // Thinned sweeps all left the ring earlier, so they precede its contents.
    for (const Sweep& sweep : thinned_) {
        ids.push_back(sweep.id);
    }
    for (const Sweep& sweep : ringInOrder(newest_, newestHead_)) {
        ids.push_back(sweep.id);
    }
    return ids;
}

std::vector<int64_t> ReplayStepSelection::scanIds() const { return ringInOrder(scans_, scansHead_); }
