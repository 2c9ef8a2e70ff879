#include "ReplayTimes.h"

#include "ui/scene/replay/ReplayTrack.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using kite::test::hour;
using kite::test::minute;
using kite::test::now;

TEST(ReplayTrackTest, WindowsShowOnTheNextStandardSpanOrSixHoursOrWhole)
{
    struct Case {
        int64_t window;
        int64_t shown;
    };
    const Case cases[] = {
        {90 * minute, 2 * hour}, // 5400 s: the 7200 s span
        {30 * 1000, 60 * 1000},  // below the shortest span
        {60 * 1000, 120 * 1000}, // a span exactly: the next longer one
        {3 * hour, 6 * hour},    // past the last span
        {4 * hour, 6 * hour},    {6 * hour, 6 * hour}, {10 * hour, 10 * hour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(now - replayTrackStart(now - c.window, now), c.shown) << c.window / minute << " min";
}

TEST(ReplayTrackTest, PositionsOnADayLongTrackKeepMillisecondsAtEpochTimes)
{
    const ReplayTrack track{now - 24 * hour, now, 10.0f, 700.0f};
    EXPECT_FLOAT_EQ(track.xOf(track.start), 10.0f);
    EXPECT_FLOAT_EQ(track.xOf(now), 710.0f);
    // The middle of the track is 12 hours back to the millisecond, with no
    // rounding of the epoch time through single precision.
    EXPECT_EQ(track.timeAt(360.0f), now - 12 * hour);
    // A point is two minutes here; a float x still lands within a few ms.
    EXPECT_NEAR(static_cast<double>(track.timeAt(track.xOf(now - 5 * minute))), static_cast<double>(now - 5 * minute),
                10.0);
}

TEST(ReplayTrackTest, ReleasingMarkersWritesTheRangeInsideTheWindowAndTheFollowFlags)
{
    const int64_t windowStart = now - 4 * hour;
    const ReplayTrack track{replayTrackStart(windowStart, now), now, 10.0f, 600.0f};
    const float right = track.x + track.width;

    // The end marker at the right end follows; the start marker left of the
    // window's start is raised to it.
    ReplayRelease r = releaseReplayMarkers(track, track.x, right, right, windowStart, now);
    EXPECT_EQ(r.rangeStart, windowStart);
    EXPECT_EQ(r.rangeEnd, now);
    EXPECT_TRUE(r.rangeStartFollows);
    EXPECT_TRUE(r.rangeEndFollows);
    EXPECT_TRUE(r.playFollows);

    // 2 % short of the right end: neither the end nor the play follows.
    const float short2 = track.x + 0.98f * track.width;
    r = releaseReplayMarkers(track, track.x + 0.5f * track.width, short2, short2, windowStart, now);
    EXPECT_FALSE(r.rangeStartFollows);
    EXPECT_FALSE(r.rangeEndFollows);
    EXPECT_FALSE(r.playFollows);
    EXPECT_EQ(r.rangeStart, now - 3 * hour);
    EXPECT_NEAR(static_cast<double>(now - r.rangeEnd), 0.02 * 6 * hour, 1.0);
}

} // namespace
