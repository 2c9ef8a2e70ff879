#include "history/RecentStampFloor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int64_t floorSpan = 86'400'000;
constexpr int64_t floorWall = 1'700'000'000'000;

// Frames a second apart on both clocks from the monotonic time `from`, the
// wall clock ahead of the monotonic one by `offset`, up to `until`.
void observeFrames(RecentStampFloor& floor, int64_t from, int64_t until, int64_t offset)
{
    for (int64_t t = from; t <= until; t += 1000)
        floor.observe(t + offset, t);
}

TEST(RecentStampFloor, FollowsTheWallClockADayBackAndKeepsAnEarlierLowerOffsetForADay)
{
    RecentStampFloor floor(floorSpan);
    EXPECT_EQ(floor.lowestRecentStamp(), INT64_MIN) << "nothing seen: nothing may go";
    observeFrames(floor, 0, 600'000, floorWall);
    EXPECT_EQ(floor.lowestRecentStamp(), floorWall + 600'000 - floorSpan);

    // Set back three minutes: the floor follows the new wall clock.
    observeFrames(floor, 601'000, 700'000, floorWall - 180'000);
    EXPECT_EQ(floor.lowestRecentStamp(), floorWall - 180'000 + 700'000 - floorSpan);

    // Set forward an hour: for a day the floor keeps the lower offset, so
    // what was stamped before the step stays; then it follows again.
    const int64_t forward = floorWall + 3'600'000;
    observeFrames(floor, 701'000, 701'000 + floorSpan - 1000, forward);
    EXPECT_EQ(floor.lowestRecentStamp(), floorWall - 180'000 + 700'000);
    observeFrames(floor, 701'000 + floorSpan, 702'000 + floorSpan, forward);
    EXPECT_EQ(floor.lowestRecentStamp(), forward + 702'000);
}

// Looks an hour apart, the clock set forward a day somewhere between two of
// them: what was stamped before the step may have been recorded up to the
// look that saw the new offset, so the old offset holds until that look is a
// day old, and then goes.
TEST(RecentStampFloor, AnOffsetHoldsUntilTheLookThatSawTheNextIsADayOld)
{
    constexpr int64_t hour = 3'600'000;
    RecentStampFloor floor(floorSpan);
    for (int64_t t = 0; t <= 10 * hour; t += hour)
        floor.observe(floorWall + t, t);
    const int64_t forward = floorWall + floorSpan;
    for (int64_t t = 11 * hour; t < 11 * hour + floorSpan; t += hour) {
        floor.observe(forward + t, t);
        EXPECT_EQ(floor.lowestRecentStamp(), floorWall + t - floorSpan) << "at hour " << t / hour;
    }
    const int64_t justBefore = 11 * hour + floorSpan - 1;
    floor.observe(forward + justBefore, justBefore);
    EXPECT_EQ(floor.lowestRecentStamp(), floorWall + justBefore - floorSpan);
    floor.observe(forward + 11 * hour + floorSpan, 11 * hour + floorSpan);
    EXPECT_EQ(floor.lowestRecentStamp(), forward + 11 * hour);
}

TEST(RecentStampFloor, ASlowAdjustmentNeverRaisesTheFloorAboveAStampOfTheDay)
{
    // A time service slewing the wall clock half a millisecond a second,
    // back and forth, for two days.
    RecentStampFloor floor(floorSpan);
    int64_t offset = floorWall;
    int64_t lowestOfDay = INT64_MAX;
    for (int64_t t = 0; t < 2 * floorSpan; t += 1000) {
        offset += (t / 3'600'000) % 2 == 0 ? 1 : -1;
        floor.observe(t + offset, t);
        if (t >= floorSpan - 1000)
            lowestOfDay = std::min(lowestOfDay, offset);
    }
    const int64_t last = 2 * floorSpan - 1000;
    EXPECT_LE(floor.lowestRecentStamp(), last - floorSpan + lowestOfDay);
    EXPECT_GE(floor.lowestRecentStamp(), last - floorSpan + lowestOfDay - RecentStampFloor::sameOffsetMs);
}

} // namespace
