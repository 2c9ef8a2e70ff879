/*
 * Checks SweepHistory, a ring of level records of one fixed width, and SpectrumBandData, which
 * holds such a history beside the trace, heat-map and waterfall state. Records are appended with a
 * time and read back by index, where 0 is the oldest. Most history tests drop, thin or grow the
 * ring part way through and then compare times with levels, because a wrong index after a move
 * would separate the two. The band test follows the flags and counters through appends and a
 * reset.
 */
#include "state/SpectrumBandData.h"
#include "state/SweepHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <span>
#include <vector>

namespace {

// Collects the record times from oldest to newest, so that one comparison covers both the order
// and the number of records.
std::vector<int64_t> times(const SweepHistory& h)
{
    std::vector<int64_t> out;
    for (size_t i = 0; i < h.size(); ++i)
        out.push_back(h.timeMs(i));
    return out;
}

TEST(SweepHistoryTest, FullHistoryDropsItsOldestRecord)
{
    // Four levels a record and at most three records. Each level is the negated time, so index 0
    // reading -3 shows that times 1 and 2 went and that the levels moved with their times.
    SweepHistory h(4, 3);
    for (int64_t t = 1; t <= 5; ++t) {
        const float level = static_cast<float>(-t);
        ASSERT_TRUE(h.append(std::vector<float>{level, level, level, level}, t));
    }
    EXPECT_EQ(times(h), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(h.levels(0)[0], -3.0f);
    EXPECT_EQ(h.levels(2)[3], -5.0f);
}

// A record of the history appended again: the ring grows (and, when full,
// drops the oldest record) before the copy is made.
TEST(SweepHistoryTest, AppendsOneOfItsOwnRecords)
{
    SweepHistory h(2, 0);
    for (int64_t t = 0; t < 16; ++t)
        ASSERT_TRUE(h.append(std::vector<float>{static_cast<float>(t), -1.0f}, t));
    ASSERT_EQ(h.capacity(), 16u) << "the next append grows the ring";
    // The span points into the ring's own storage, which this append replaces. Record 3 holds {3,
    // -1}, and those values must arrive at index 16 although their source has moved.
    ASSERT_TRUE(h.append(std::span<const float>(h.levels(3), 2), 16));
    EXPECT_EQ(h.levels(16)[0], 3.0f);
    EXPECT_EQ(h.levels(16)[1], -1.0f);

    SweepHistory full(2, 3);
    for (int64_t t = 0; t < 3; ++t)
        ASSERT_TRUE(full.append(std::vector<float>{static_cast<float>(t), 0.5f}, t));
    // Here the source is index 0, the very record that the limit of three pushes out. Its levels
    // must outlive its removal: time 0 is gone, yet its level 0 returns under time 3.
    ASSERT_TRUE(full.append(std::span<const float>(full.levels(0), 2), 3));
    EXPECT_EQ(times(full), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(full.levels(2)[0], 0.0f) << "the dropped record's levels";
}

TEST(SweepHistoryTest, ShortSweepIsPaddedAndLongSweepRefused)
{
    SweepHistory h(4, 0);
    // Two levels for a width of four: the rest become NaN, which cannot be mistaken for a measured
    // level as 0 could.
    ASSERT_TRUE(h.append(std::vector<float>{1.0f, 2.0f}, 10));
    EXPECT_EQ(h.levels(0)[1], 2.0f);
    EXPECT_TRUE(std::isnan(h.levels(0)[2]));
    EXPECT_TRUE(std::isnan(h.levels(0)[3]));
    // Five levels do not fit a width of four, so the append returns false and the history keeps
    // its one record.
    EXPECT_FALSE(h.append(std::vector<float>(5, 0.0f), 11));
    EXPECT_EQ(h.size(), 1u);
}

TEST(SweepHistoryTest, GrowingAfterTheRingWrappedKeepsTheOrder)
{
    SweepHistory h(2, 0); // unbounded
    int64_t t = 0;
    for (; t < 16; ++t)
        h.append(std::vector<float>{float(t), float(t)}, t);
    // Leaves times 5 to 15 in the middle of the storage, so later records go into the freed space
    // at its front. Growing must then copy in time order, not storage order, for index i to hold
    // time i + 5.
    h.dropOldest(5);
    for (; t < 40; ++t) // wraps inside the ring, then grows twice
        h.append(std::vector<float>{float(t), float(t)}, t);
    ASSERT_EQ(h.size(), 35u);
    for (size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h.timeMs(i), static_cast<int64_t>(i + 5));
        EXPECT_EQ(h.levels(i)[1], static_cast<float>(i + 5));
    }
}

TEST(SweepHistoryTest, ReservingAWrappedRingKeepsTheOrderAndTheLimit)
{
    SweepHistory h(1, 20);
    int64_t t = 0;
    for (; t < 16; ++t)
        h.append(std::vector<float>{float(t)}, t);
    h.dropOldest(5);
    for (; t < 20; ++t) // wraps inside the ring of 16
        h.append(std::vector<float>{float(t)}, t);
    // Fifteen records, times 5 to 19, are held at this point. The eleven appends after it make 26,
    // six more than the limit, so times 5 to 10 go and index 0 holds time 11.
    h.reserve(100); // no further than the limit of 20
    EXPECT_EQ(h.capacity(), 20u);
    for (; t < 31; ++t)
        h.append(std::vector<float>{float(t)}, t);
    ASSERT_EQ(h.size(), 20u);
    for (size_t i = 0; i < h.size(); ++i) {
        EXPECT_EQ(h.timeMs(i), static_cast<int64_t>(i + 11));
        EXPECT_EQ(h.levels(i)[0], static_cast<float>(i + 11));
    }
}

TEST(SweepHistoryTest, ReservingOneMoreRecordAtATimeStillDoubles)
{
    SweepHistory h(1, 0);
    h.reserve(1000);
    EXPECT_EQ(h.capacity(), 1000u);
    for (int64_t t = 0; t < 1000; ++t)
        h.append(std::vector<float>{0.0f}, t);
    // The earlier request for 1000 was met exactly, but this one for 1001 gives 2000. Callers may
    // therefore reserve before each append without paying for a full copy each time.
    h.reserve(h.size() + 1);
    EXPECT_EQ(h.capacity(), 2000u) << "a ring regrown by one record per append would copy itself every time";
    EXPECT_EQ(h.size(), 1000u);
}

TEST(SweepHistoryTest, TrimmingByTime)
{
    SweepHistory h(1, 0);
    for (int64_t t : {100, 200, 300, 400})
        h.append(std::vector<float>{0.0f}, t);
    EXPECT_EQ(h.dropOlderThan(250), 2u);
    EXPECT_EQ(times(h), (std::vector<int64_t>{300, 400}));
    // A limit past the newest time empties the history, which must still accept records
    // afterwards.
    EXPECT_EQ(h.dropOlderThan(1000), 2u);
    EXPECT_TRUE(h.empty());
    EXPECT_TRUE(h.append(std::vector<float>{1.0f}, 500));
    EXPECT_EQ(times(h), (std::vector<int64_t>{500}));
}

// Thinning keeps the newest records and the last of each run in one grid
// row among the older ones, each record's levels with it, in a ring that
// wrapped and with times before the grid's start.
TEST(SweepHistoryTest, ThinningKeepsTheNewestAndOneRecordPerRowOfTheOlder)
{
    // The times to append, the number of newest records exempt from thinning, and the times
    // expected to remain.
    struct Case {
        const char* name;
        std::vector<int64_t> times;
        size_t keepNewest;
        std::vector<int64_t> kept;
    };
    // In the first case 280 and 290 are exempt; 0, 10 and 99 share row 0 and leave 99, 100 and 150
    // leave 150, and 260 and 270 leave 270. Rows round down below zero: -100 and -1 share a row,
    // while 0 starts the next. Rounding toward zero would join -1 and 0. In the last case the
    // clock steps back, and a run ends where the row changes, whichever way it changes.
    const Case cases[] = {
        {"rows of 100 ms", {0, 10, 99, 100, 150, 260, 270, 280, 290}, 2, {99, 150, 270, 280, 290}},
        {"all newest", {0, 10, 20}, 3, {0, 10, 20}},
        {"one older record", {0, 10, 20}, 2, {0, 10, 20}},
        {"before the start", {-150, -120, -100, -1, 0, 5}, 1, {-120, -1, 0, 5}},
        {"a step back", {300, 310, 100, 110, 120}, 1, {310, 110, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SweepHistory h(2, 0);
        // Wrap the ring first: 16 records, the first 10 dropped.
        for (int64_t t = 0; t < 10; ++t)
            h.append(std::vector<float>{-1.0f, -1.0f}, -1000);
        for (const int64_t t : c.times)
            h.append(std::vector<float>{float(t), float(t) + 0.5f}, t);
        h.dropOldest(10);
        // The grid starts at 0 with rows of 100 ms, and the result is the number of records
        // removed: 9 - 5 = 4 in the first case.
        EXPECT_EQ(h.thinOlder(c.keepNewest, 0, 100), c.times.size() - c.kept.size());
        EXPECT_EQ(times(h), c.kept);
        for (size_t i = 0; i < h.size(); ++i) {
            EXPECT_EQ(h.levels(i)[0], float(h.timeMs(i)));
            EXPECT_EQ(h.levels(i)[1], float(h.timeMs(i)) + 0.5f);
        }
    }
}

TEST(SweepHistoryTest, ARecordKeepsItsSerialThroughThinningGrowthAndOthersNeverShareIt)
{
    SweepHistory h(2, 0);
    SweepHistory other(2, 0);
    // Remembers each serial by its record's time, since indexes shift as records are dropped and
    // thinned.
    std::map<int64_t, uint64_t> serialAt;
    for (int64_t t = 0; t < 40; ++t) {
        h.append(std::vector<float>{-1.0f, -1.0f}, 10 * t);
        other.append(std::vector<float>{-1.0f, -1.0f}, 10 * t);
        EXPECT_NE(h.serial(h.size() - 1), 0u);
        EXPECT_NE(h.serial(h.size() - 1), other.serial(other.size() - 1));
        serialAt[10 * t] = h.serial(h.size() - 1);
    }
    h.dropOldest(5);
    // Times 50 to 390 are left. The newest four stay, and the older ones shrink to 90, 190, 290
    // and 350, so eight records must still show their first serials.
    h.thinOlder(4, 0, 100);
    h.reserve(200);
    for (size_t i = 0; i < h.size(); ++i)
        EXPECT_EQ(h.serial(i), serialAt.at(h.timeMs(i))) << h.timeMs(i);
    const uint64_t newest = h.serial(h.size() - 1);
    // Clearing must not restart the numbering, or a serial remembered from before could match a
    // different record.
    h.clear();
    h.append(std::vector<float>{-1.0f, -1.0f}, 0);
    EXPECT_GT(h.serial(0), newest) << "a cleared history's new record is another record";
}

TEST(SpectrumBandDataTest, AppendAndReset)
{
    // Sweeps of 256 points, two at most. The third append below drops time 1, and a sweep of 257
    // points is refused.
    SpectrumBandData band(256, 2);
    EXPECT_EQ(band.pointCount, -1);
    EXPECT_FALSE(band.tracesStale);
    EXPECT_TRUE(band.heatMapRebuild);
    EXPECT_TRUE(band.waterfallDirty);
    EXPECT_TRUE(band.tracePeaks[4][4].empty());

    const std::vector<float> sweep(256, -50.0f);
    for (int64_t t = 1; t <= 3; ++t)
        EXPECT_TRUE(band.appendSweep(sweep, t));
    EXPECT_TRUE(band.tracesStale);
    EXPECT_EQ(band.sweeps.size(), 2u);
    EXPECT_EQ(band.sweeps.timeMs(0), 2);
    EXPECT_FALSE(band.appendSweep(std::vector<float>(257, 0.0f), 4));

    // Moves the fields away from their reset values first, so that each check after the reset can
    // fail if its field was left alone.
    band.pointCount = 256;
    band.tracesStale = false;
    band.tracePointCount = 256;
    band.trace(TraceKind::Raw)[0] = -42.0f;
    band.tracePeaks[1][0] = {7, -40.0f};
    band.tracesNeedRedraw = true;
    band.heatMapCounts.assign(16, 1);
    band.heatMapMaxCount = 9.0f;
    band.heatMapColumns = 4;
    band.heatMapRows = 4;
    band.heatMapRebuild = false;
    band.heatMapChanged = true;
    band.waterfallDirty = false;

    band.reset();
    EXPECT_TRUE(band.sweeps.empty());
    EXPECT_EQ(band.pointCount, -1);
    // Stale after a reset, though a newly built band starts with this flag false: the old trace
    // values are still in place and no longer match any sweep.
    EXPECT_TRUE(band.tracesStale);
    EXPECT_EQ(band.tracePointCount, 0);
    EXPECT_TRUE(band.tracePeaks[1][0].empty());
    EXPECT_TRUE(std::isnan(band.tracePeaks[1][0].level));
    EXPECT_FALSE(band.tracesNeedRedraw);
    EXPECT_TRUE(band.heatMapCounts.empty());
    EXPECT_EQ(band.heatMapMaxCount, 0.0f);
    EXPECT_EQ(band.heatMapColumns, 0);
    EXPECT_EQ(band.heatMapRows, 0);
    EXPECT_TRUE(band.heatMapRebuild);
    EXPECT_FALSE(band.heatMapChanged);
    EXPECT_TRUE(band.waterfallDirty);
    EXPECT_EQ(band.trace(TraceKind::Raw)[0], -42.0f); // the traces themselves stay
}

} // namespace
