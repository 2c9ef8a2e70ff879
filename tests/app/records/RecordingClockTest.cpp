#include "records/RecordingClock.h"
#include "records/Time.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Readings of the two clocks one after the other and the stamps they give:
// the wall clock set back goes on from the last stamp at the monotonic
// clock's pace, set forward it jumps, and a clock slowly slewed back never
// takes a stamp below one already given.
TEST(RecordingClock, NeverStepsBackAndKeepsTheMonotonicPace)
{
    struct Reading {
        const char* what;
        int64_t wallMs, monotonicMs, stamp;
    };
    RecordingClock clock;
    for (const Reading& r : std::vector<Reading>{
             {"the first reading is the wall clock", 1'000'000, 50, 1'000'000},
             {"in step", 1'001'000, 1050, 1'001'000},
             {"set back an hour: on from the last stamp", 1'002'000 - 3'600'000, 2050, 1'002'000},
             {"the hour goes on at the monotonic pace", 1'012'000 - 3'600'000, 12'050, 1'012'000},
             {"set forward a day: a gap", 1'013'000 + 86'400'000, 13'050, 1'013'000 + 86'400'000},
             {"back 120 s after the jump", 1'014'000 + 86'400'000 - 120'000, 14'050, 1'014'000 + 86'400'000},
             {"slewed back a millisecond", 1'014'999 + 86'400'000, 15'050, 1'015'000 + 86'400'000},
         }) {
        EXPECT_EQ(clock.stamp(r.wallMs, r.monotonicMs), r.stamp) << r.what;
    }
}

// The program's own clock reads the wall clock's time while nobody sets it,
// and two readings never go back.
TEST(RecordingClock, TheProgramsClockFollowsTheSystemClock)
{
    const int64_t first = recordingTimeMillis();
    const int64_t second = recordingTimeMillis();
    EXPECT_LE(first, second);
    EXPECT_NEAR(static_cast<double>(second), static_cast<double>(currentTimeMillis()), 1000.0);
}

} // namespace
