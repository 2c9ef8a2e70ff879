#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The row of a time on a grid of rows rowMs long from startMs, rounded
// down before the start too.
int64_t sweepGridRow(int64_t timeMs, int64_t startMs, int64_t rowMs);

// Sweeps of one band, oldest first: each record is a fixed number of float
// levels (dBm) and a time in ms since the epoch. Records live in one ring of
// contiguous storage that grows by doubling up to the record limit, so a
// full buffer drops its oldest record without moving the others.
class SweepHistory {
public:
    // pointsPerSweep levels per record; maxRecords of 0 or less keeps all.
    SweepHistory(size_t pointsPerSweep, int32_t maxRecords);

    size_t pointsPerSweep() const { return points_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Record i, 0 being the oldest; i must be below size().
    const float* levels(size_t i) const { return levels_.data() + slot(i) * points_; }
    float* levels(size_t i) { return levels_.data() + slot(i) * points_; }
    int64_t timeMs(size_t i) const { return times_[slot(i)]; }
    // A number given to record i when it was appended that no other record
    // of any history has had, never 0: records never change, so views that
    // keep what they drew from a record can tell it by its serial.
    uint64_t serial(size_t i) const { return serials_[slot(i)]; }

    // Appends a record, dropping the oldest one first when the limit is
    // reached. Levels beyond those given are NaN. False (nothing stored)
    // when more levels are given than a record holds.
    bool append(std::span<const float> levels, int64_t timeMs);

    // Removes the count oldest records (all of them when count >= size()).
    void dropOldest(size_t count);

    // Removes the records from the front whose time is before cutoffMs;
    // returns how many went.
    size_t dropOlderThan(int64_t cutoffMs);

    // Keeps the newest keepNewest records and, of the older ones, the last
    // of each run of records in one row of the grid (sweepGridRow); returns
    // how many went. The kept records keep their order.
    size_t thinOlder(size_t keepNewest, int64_t gridStartMs, int64_t rowMs);

    // Removes every record and gives the storage back.
    void clear();

    // Makes room for at least this many records in one step (at most the
    // record limit, and at least twice the present room when it grows), so
    // that a batch of appends does not regrow the ring record by record.
    void reserve(size_t records);
    // Records the ring holds before it must grow.
    size_t capacity() const { return capacity_; }

private:
    size_t slot(size_t i) const { return (head_ + i) % capacity_; }
    // Whether levels lie in this history's own storage.
    bool holds(std::span<const float> levels) const;
    void grow();
    void regrow(size_t records);

    size_t points_;
    int32_t maxRecords_;
    std::vector<float> levels_;
    std::vector<int64_t> times_;
    std::vector<uint64_t> serials_;
    size_t capacity_ = 0; // records the ring holds now
    size_t head_ = 0;
    size_t count_ = 0;
};
