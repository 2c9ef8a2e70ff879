#include "history/RecentStampFloor.h"

#include <limits>

void RecentStampFloor::observe(int64_t wallMs, int64_t monotonicMs)
{
    lastMonotonicMs_ = monotonicMs;
    const int64_t offset = wallMs - monotonicMs;
    while (!lows_.empty() && lows_.back().offsetMs >= offset)
        lows_.pop_back();
    // A kept lower offset seen again now stands for this one: the floor can
    // only come out lower, never higher.
    if (!lows_.empty() && (offset - lows_.back().offsetMs < sameOffsetMs || lows_.size() >= maxEntries)) {
        lows_.back().seenAtMs = monotonicMs;
        lows_.back().endedByMs = stillSeen;
    } else {
        if (!lows_.empty() && lows_.back().endedByMs == stillSeen)
            lows_.back().endedByMs = monotonicMs;
        lows_.push_back({monotonicMs, offset});
    }
    // An offset goes once the look that saw the next one is older than the
    // span: the step may have come at any moment between the two looks.
    while (lows_.front().endedByMs <= monotonicMs - spanMs_)
        lows_.pop_front();
}

int64_t RecentStampFloor::lowestRecentStamp() const
{
    if (lows_.empty())
        return std::numeric_limits<int64_t>::min();
    return lastMonotonicMs_ - spanMs_ + lows_.front().offsetMs;
}
