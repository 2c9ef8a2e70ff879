/*
 * Checks the arithmetic behind scrolling without building a view or a scene. TouchMoveSamples
 * turns recent finger moves and their times into a velocity and a glide time, clippingRectWithin
 * cuts a view's rectangle to its parent's clip, and ScrollBarGeometry gives a bar's length and
 * then its position. The tables hold results worked out by hand from the inputs beside them.
 */
#include "ui/ClippingRect.h"
#include "ui/ScrollBarGeometry.h"
#include "ui/TouchMoveSamples.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

using ui::ScrollBarGeometry;
using ui::TouchMoveSamples;

TEST(TouchMoveSamplesTest, FlickOfFiveHundredPointsPerSecondGlidesThreeHundredFiftyPointsForAboutThreeSeconds)
{
    TouchMoveSamples samples;
    // The first move's time is measured from this timestamp, so reset has to come before the first
    // gather.
    samples.reset(1000);
    for (int i = 1; i <= 5; ++i) {
        // Five moves of 10 points, 20 ms apart, make 50 points in 0.1 s, that is 500 points per
        // second.
        samples.gather(Vec2(0, 10), 1000 + i * 20);
    }
    const Vec2 velocity = samples.velocity(0.5f);
    EXPECT_FLOAT_EQ(velocity.y, 500.0f);
    EXPECT_FLOAT_EQ(velocity.x, 0.0f);
    // The scroll view glides 0.7 of the velocity...
    EXPECT_FLOAT_EQ((velocity * 0.7f).y, 350.0f);
    // ...over the fourth root of a fifth of the speed: sqrt(sqrt(100)).
    EXPECT_NEAR(TouchMoveSamples::attenuatingDuration(velocity), 3.1623f, 1e-4f);
}

TEST(TouchMoveSamplesTest, KeepsOnlyTheLastFiveMoves)
{
    TouchMoveSamples samples;
    samples.reset(0);
    // Move i is i points long, so the stored values show which moves were kept: 4 to 8 remain and
    // 1 to 3 are gone.
    for (int i = 1; i <= 8; ++i) {
        samples.gather(Vec2(static_cast<float>(i), 0), i * 10);
    }
    ASSERT_EQ(samples.displacements().size(), 5u);
    EXPECT_EQ(samples.displacements().front(), Vec2(4, 0));
    EXPECT_EQ(samples.displacements().back(), Vec2(8, 0));
    EXPECT_EQ(samples.timeDeltas().size(), 5u);
    // The previous timestamp is that of the latest move, from which the next time difference will
    // be taken.
    EXPECT_EQ(samples.previousTimestamp(), 80);
    // 30 points over 0.05 s.
    EXPECT_FLOAT_EQ(samples.velocity(0.5f).x, 600.0f);
}

// No flick from moves that took too long, none in no time, and none when
// the clock seems to go backwards.
TEST(TouchMoveSamplesTest, NoVelocityWithoutAPositiveTotalTimeBelowTheThreshold)
{
    struct Case {
        const char* name;
        std::vector<int64_t> timestamps;
    };
    // The first row adds up to exactly 0.5 s and still gives no velocity, so the total has to be
    // below the threshold, not equal to it. The second row would divide by zero, and the third has
    // a negative total of -40 ms.
    const Case cases[] = {
        {"half a second", {100, 200, 300, 400, 500}},
        {"no time", {0, 0, 0}},
        {"backwards", {-20, -40}},
        {"no moves", {}},
    };
    for (const Case& c : cases) {
        TouchMoveSamples samples;
        samples.reset(0);
        for (int64_t timestamp : c.timestamps) {
            samples.gather(Vec2(5, 5), timestamp);
        }
        EXPECT_EQ(samples.velocity(0.5f), Vec2::ZERO) << c.name;
    }
}

TEST(TouchMoveSamplesTest, TheClockIsMonotonic)
{
    const int64_t first = TouchMoveSamples::now();
    // Two readings may fall in the same tick, so equality is accepted.
    EXPECT_GE(TouchMoveSamples::now(), first);
}

TEST(ClippingRectTest, OwnRectangleComesFromWorldPositionAndAnchor)
{
    // The anchor is taken off the position: 100 - 0.5 * 40 = 80 and 50 - 0.5 * 20 = 40. A null
    // parent means there is nothing to cut to.
    EXPECT_EQ(ui::clippingRectWithin(Vec2(100, 50), Vec2(0.5f, 0.5f), 40, 20, nullptr), Rect(80, 40, 40, 20));
}

// The parent clip is (100, 100, 200, 100).
TEST(ClippingRectTest, CutToTheEnclosingClip)
{
    struct Case {
        const char* name;
        Vec2 position;
        Size size;
        Rect expected;
    };
    const Rect parent(100, 100, 200, 100);
    // A cut at the left or bottom moves the origin and shortens the side: x from 90 to 140 becomes
    // 100 to 140, 40 wide. A cut at the right or top only shortens. A rectangle wholly outside
    // gets a side of 0, not a negative one.
    const Case cases[] = {
        {"inside", Vec2(120, 120), Size(50, 50), Rect(120, 120, 50, 50)},
        {"out to the left by 10", Vec2(90, 120), Size(50, 50), Rect(100, 120, 40, 50)},
        {"out to the right", Vec2(280, 120), Size(50, 50), Rect(280, 120, 20, 50)},
        {"out at the top", Vec2(120, 180), Size(50, 50), Rect(120, 180, 50, 20)},
        {"out at the bottom", Vec2(120, 90), Size(50, 50), Rect(120, 100, 50, 40)},
        {"wholly left", Vec2(0, 120), Size(50, 50), Rect(100, 120, 0, 50)},
        {"wholly above", Vec2(120, 300), Size(50, 50), Rect(120, 300, 50, 0)},
        {"around", Vec2(50, 50), Size(400, 400), Rect(100, 100, 200, 100)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::clippingRectWithin(c.position, Vec2::ZERO, c.size.width, c.size.height, &parent), c.expected)
            << c.name;
    }
}

// A bar along a view 200 long over content 800 long, margins 20.
TEST(ScrollBarGeometryTest, LengthAndPositionTable)
{
    struct Case {
        const char* name;
        float inner;
        float view;
        float innerPosition;
        float out;
        float length;
        float position;
    };
    // The margins leave a track of 200 - 2 * 20 = 160. At rest the bar is 160 * 200 / 800 = 40
    // long and has 120 of travel, so half way is 20 + 60 = 80. Going 10 past either end shortens
    // it to 32 and leaves 128 of travel. Content as long as the view fills the track and leaves
    // none.
    const Case cases[] = {
        {"content top at the view's top", 800, 200, -600, 0, 40, 140},
        {"content bottom at the view's bottom", 800, 200, 0, 0, 40, 20},
        {"half way", 800, 200, -300, 0, 40, 80},
        {"pulled 10 past the top", 800, 200, -590, 10, 32, 20 + 128 * (590.0f / 610.0f)},
        {"pushed 10 past the bottom", 800, 200, 10, -10, 32, 20},
        {"content as long as the view", 200, 200, 0, 0, 160, 20},
    };
    for (const Case& c : cases) {
        const float length = ScrollBarGeometry::length(c.inner, c.view, c.out, 20);
        EXPECT_FLOAT_EQ(length, c.length) << c.name;
        // The position depends on the length just computed, since the travel is the track less the
        // bar.
        EXPECT_FLOAT_EQ(ScrollBarGeometry::position(c.inner, c.view, c.innerPosition, c.out, length, 20), c.position)
            << c.name;
    }
    // No content and no view give a length of 0 instead of a division of zero by zero.
    EXPECT_EQ(ScrollBarGeometry::length(0, 0, 0, 20), 0.0f);
}

} // namespace

} // namespace kite::test
