/*
 * Stores sweeps in a ring made of three parallel vectors, for levels, times and serials, in which
 * one slot number finds all parts of a record. Appending drops the oldest record at the limit,
 * grows a full ring and then writes behind the newest. Dropping moves only the head, while
 * thinning and growing copy records.
 */
#include "state/SweepHistory.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

namespace {

// Shared by every history, so that a serial names one record in the whole
// program.
std::atomic<uint64_t> lastSerial{0};

} // namespace

int64_t sweepGridRow(int64_t timeMs, int64_t startMs, int64_t rowMs)
{
    const int64_t offset = timeMs - startMs;
    // Plain division rounds toward zero, which would put times just before the start into row 0.
    // With rows of 100 ms, offset 250 gives 2, -1 and -100 give -1, and -101 gives -2. rowMs must
    // be above 0.
    return offset >= 0 ? offset / rowMs : -((-offset + rowMs - 1) / rowMs);
}

SweepHistory::SweepHistory(size_t pointsPerSweep, int32_t maxRecords) : points_(pointsPerSweep), maxRecords_(maxRecords)
{}

bool SweepHistory::append(std::span<const float> levels, int64_t timeMs)
{
    if (levels.size() > points_)
        return false;
    if (holds(levels)) {
        // One of this history's own records: dropping the oldest or growing
        // the ring would overwrite or move it before it is copied.
        const std::vector<float> copy(levels.begin(), levels.end());
        // The copy lies outside the ring, so this second call goes straight on.
        return append(copy, timeMs);
    }
    if (maxRecords_ > 0 && count_ >= static_cast<size_t>(maxRecords_))
        dropOldest(1);
    // Must come before slot(), which divides by capacity_, and that is 0 until the first growth.
    if (count_ == capacity_)
        grow();
    const size_t s = slot(count_);
    float* out = levels_.data() + s * points_;
    std::copy(levels.begin(), levels.end(), out);
    std::fill(out + levels.size(), out + points_, std::numeric_limits<float>::quiet_NaN());
    times_[s] = timeMs;
    // Incremented before use, so the first serial is 1 and 0 stays free.
    serials_[s] = ++lastSerial;
    ++count_;
    return true;
}

bool SweepHistory::holds(std::span<const float> levels) const
{
    // The built-in comparison gives no dependable order for pointers into different arrays;
    // std::less_equal does.
    const std::less_equal<const float*> notAfter;
    return !levels.empty() && !levels_.empty() && notAfter(levels_.data(), levels.data()) &&
           notAfter(levels.data(), levels_.data() + levels_.size() - 1);
}

void SweepHistory::dropOldest(size_t count)
{
    count = std::min(count, count_);
    // Also takes the empty ring, whose capacity_ may be 0 and must not reach the modulo below.
    if (count == count_) {
        head_ = 0;
        count_ = 0;
        return;
    }
    head_ = (head_ + count) % capacity_;
    count_ -= count;
}

size_t SweepHistory::dropOlderThan(int64_t cutoffMs)
{
    // Stops at the first record that is not older, so an older time behind it stays.
    size_t n = 0;
    while (n < count_ && timeMs(n) < cutoffMs)
        ++n;
    dropOldest(n);
    return n;
}

size_t SweepHistory::thinOlder(size_t keepNewest, int64_t gridStartMs, int64_t rowMs)
{
    // With a single older record there is no older neighbour to compare it with, so nothing could
    // go.
    if (count_ <= keepNewest + 1 || rowMs <= 0)
        return 0;
    // With three older records in rows 5, 5 and 6, the first goes and the other two stay. The last
    // older record is kept even if the next one shares its row.
    const size_t older = count_ - keepNewest;
    size_t kept = 0;
    for (size_t i = 0; i < count_; ++i) {
        // Record i + 1 is still in place: only slots up to i are written.
        if (i + 1 < older &&
            sweepGridRow(timeMs(i), gridStartMs, rowMs) == sweepGridRow(timeMs(i + 1), gridStartMs, rowMs))
            continue;
        if (kept != i) {
            std::copy(levels(i), levels(i) + points_, levels(kept));
            times_[slot(kept)] = timeMs(i);
            serials_[slot(kept)] = serial(i);
        }
        ++kept;
    }
    const size_t removed = count_ - kept;
    count_ = kept;
    return removed;
}

void SweepHistory::clear()
{
    levels_ = {};
    times_ = {};
    serials_ = {};
    // The next append has to grow the ring again. Serials carry on from lastSerial, so old ones do
    // not return.
    capacity_ = 0;
    head_ = 0;
    count_ = 0;
}

void SweepHistory::reserve(size_t records)
{
    if (records <= capacity_)
        return;
    // At least doubling, so that reserving one more record per small batch
    // still grows the ring geometrically.
    size_t next = std::max(records, capacity_ * 2);
    // With room for 16 and a limit of 20, asking for 17 gives 32 by doubling, then 20.
    if (maxRecords_ > 0)
        next = std::min(next, static_cast<size_t>(maxRecords_));
    if (next > capacity_)
        regrow(next);
}

void SweepHistory::grow()
{
    size_t next = std::max<size_t>(capacity_ * 2, 16);
    if (maxRecords_ > 0)
        next = std::min(next, static_cast<size_t>(maxRecords_));
    regrow(next);
}

void SweepHistory::regrow(size_t next)
{
    std::vector<float> levels(next * points_);
    std::vector<int64_t> times(next);
    std::vector<uint64_t> serials(next);
    // Reads through slot(), so capacity_ and head_ must keep their old values until the loop ends.
    // The oldest record lands in slot 0, hence the head of 0 afterwards.
    for (size_t i = 0; i < count_; ++i) {
        const float* from = this->levels(i);
        std::copy(from, from + points_, levels.data() + i * points_);
        times[i] = timeMs(i);
        serials[i] = serial(i);
    }
    levels_ = std::move(levels);
    times_ = std::move(times);
    serials_ = std::move(serials);
    capacity_ = next;
    head_ = 0;
}
