#include "state/SweepHistory.h"

#include <algorithm>
#include <limits>

SweepHistory::SweepHistory(size_t pointsPerSweep, int32_t maxRecords)
    : points_(pointsPerSweep), maxRecords_(maxRecords)
{
}

bool SweepHistory::append(std::span<const float> levels, int64_t timeMs)
{
    if (levels.size() > points_)
        return false;
    if (maxRecords_ > 0 && count_ >= static_cast<size_t>(maxRecords_))
        dropOldest(1);
    if (count_ == capacity_)
        grow();
    const size_t s = slot(count_);
    float* out = levels_.data() + s * points_;
    std::copy(levels.begin(), levels.end(), out);
    std::fill(out + levels.size(), out + points_, std::numeric_limits<float>::quiet_NaN());
    times_[s] = timeMs;
    ++count_;
    return true;
}

void SweepHistory::dropOldest(size_t count)
{
    count = std::min(count, count_);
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
    size_t n = 0;
    while (n < count_ && timeMs(n) < cutoffMs)
        ++n;
    dropOldest(n);
    return n;
}

void SweepHistory::clear()
{
    levels_ = {};
    times_ = {};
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
    for (size_t i = 0; i < count_; ++i) {
        const float* from = this->levels(i);
        std::copy(from, from + points_, levels.data() + i * points_);
        times[i] = timeMs(i);
    }
    levels_ = std::move(levels);
    times_ = std::move(times);
    capacity_ = next;
    head_ = 0;
}
