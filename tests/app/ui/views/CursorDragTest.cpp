/*
 * Checks which cursors a touch catches and how far a drag moves them, on a plot of 400 x 200
 * points. Positions are stored as fractions of the plot, so cursors at 0.25 and 0.75 lie at x 100
 * and 300, or y 50 and 150. A drag starts with begin, which may change the active cursor, goes on
 * with move calls that take the distance since the last one, and finishes with end before the next
 * begin.
 */
#include "ui/views/cursors/CursorDrag.h"
#include "records/CursorSettings.h"

#include <gtest/gtest.h>

namespace {

using kite::Vec2;

constexpr float tolerance = 10.0f;

class CursorDragTest : public ::testing::Test {
protected:
    void SetUp() override { cursors.cursorsOn = 1; }

    // The pairs share one array, each starting at its own offset; k is 0 or 1. These return
    // references, so a test can also place a cursor.
    float& vertical(size_t k) { return cursors.positions[CursorPairs::vertical + k]; }
    float& horizontal(size_t k) { return cursors.positions[CursorPairs::horizontal + k]; }
    float& time(size_t k) { return cursors.positions[CursorPairs::waterfallTime + k]; }

    CursorSettings cursors;
    CursorPlot plot{400.0f, 200.0f};
    CursorDrag drag;
};

TEST_F(CursorDragTest, ATouchBetweenTwoEquallyNearCursorsTakesTheSelectedOne)
{
    // The cursors lie at x 196 and 204, both 4 points from the touch at 200, so the active one
    // wins the tie. At 197 they are 1 and 7 points away, and the nearer one takes over.
    vertical(0) = 0.49f;
    vertical(1) = 0.51f;
    cursors.activeCursor = 1;
    ASSERT_TRUE(drag.begin(cursors, plot, {200.0f, 50.0f}, tolerance));
    EXPECT_TRUE(drag.draggingVertical());
    EXPECT_EQ(cursors.activeCursor, 1);
    drag.end();
    ASSERT_TRUE(drag.begin(cursors, plot, {197.0f, 50.0f}, tolerance));
    EXPECT_EQ(cursors.activeCursor, 0) << "the other one when strictly nearer";
}

TEST_F(CursorDragTest, BothPairsCaughtKeepTheSelection)
{
    cursors.horizontalSelected = 1;
    cursors.activeCursor = 0;
    // Near vertical cursor 0 (x 100) and horizontal cursor 1 (y 150).
    ASSERT_TRUE(drag.begin(cursors, plot, {102.0f, 148.0f}, tolerance));
    // The two pairs disagree on the cursor number here, 0 against 1, so just the pair that matches
    // the active cursor is dragged. When both say 1, as in the last case, both are dragged and 1
    // becomes active.
    EXPECT_TRUE(drag.draggingVertical());
    EXPECT_FALSE(drag.draggingHorizontal());
    EXPECT_EQ(cursors.activeCursor, 0);
    drag.end();
    // Near vertical cursor 1 (x 300) and horizontal cursor 0 (y 50).
    ASSERT_TRUE(drag.begin(cursors, plot, {298.0f, 52.0f}, tolerance));
    EXPECT_FALSE(drag.draggingVertical());
    EXPECT_TRUE(drag.draggingHorizontal()) << "the horizontal pick is the selection";
    EXPECT_EQ(cursors.activeCursor, 0);
    drag.end();
    // Vertical cursor 1 and horizontal cursor 1: the selection moves.
    ASSERT_TRUE(drag.begin(cursors, plot, {300.0f, 150.0f}, tolerance));
    EXPECT_TRUE(drag.draggingVertical() && drag.draggingHorizontal());
    EXPECT_EQ(cursors.activeCursor, 1);
}

TEST_F(CursorDragTest, TouchesThatCatchNothingAreNotClaimed)
{
    EXPECT_FALSE(drag.begin(cursors, plot, {200.0f, 100.0f}, tolerance)) << "between the cursors";
    EXPECT_FALSE(drag.begin(cursors, plot, {100.0f, 250.0f}, tolerance)) << "outside the grown plot";
    EXPECT_TRUE(drag.begin(cursors, plot, {100.0f, 205.0f}, tolerance)) << "inside the tolerance margin";
    drag.end();
    EXPECT_FALSE(drag.begin(cursors, plot, {100.0f, 50.0f - 100.0f}, tolerance));
    cursors.cursorsOn = 0;
    EXPECT_FALSE(drag.begin(cursors, plot, {100.0f, 100.0f}, tolerance));
    EXPECT_FALSE(isNearCursor(cursors, plot, {100.0f, 100.0f}, tolerance));
}

TEST_F(CursorDragTest, TrackingSlidesThePairAlongTheEdge)
{
    cursors.tracking = CursorTracking::tracking;
    ASSERT_TRUE(drag.begin(cursors, plot, {100.0f, 10.0f}, tolerance));
    // A move of 0.4 would take the pair to 0.65 and 1.15. It stops as soon as one cursor meets the
    // edge, so both move by 0.25 and stay 0.5 apart.
    drag.move(cursors, plot, {0.4f * 400.0f, 0.0f});
    EXPECT_FLOAT_EQ(vertical(0), 0.5f);
    EXPECT_FLOAT_EQ(vertical(1), 1.0f);
    drag.move(cursors, plot, {-400.0f, 0.0f});
    EXPECT_FLOAT_EQ(vertical(0), 0.0f);
    EXPECT_FLOAT_EQ(vertical(1), 0.5f);
}

TEST_F(CursorDragTest, AnIndependentDragStopsAtTheEdges)
{
    ASSERT_TRUE(drag.begin(cursors, plot, {100.0f, 10.0f}, tolerance));
    drag.move(cursors, plot, {-200.0f, 0.0f});
    EXPECT_EQ(vertical(0), 0.0f);
    EXPECT_EQ(vertical(1), 0.75f) << "the other cursor stays";
    drag.move(cursors, plot, {1000.0f, 0.0f});
    // Without tracking the cursor may pass the other one at 0.75; just the plot's edges stop it.
    EXPECT_EQ(vertical(0), 1.0f);
    drag.move(cursors, plot, {0.0f, 50.0f});
    EXPECT_EQ(horizontal(0), 0.25f) << "a vertical drag does not move the horizontal pair";
}

TEST_F(CursorDragTest, TheWaterfallCatchesBothPairsAndMovesItsTimePair)
{
    cursors.verticalSelected = 0;
    cursors.horizontalSelected = 0;
    EXPECT_FALSE(isNearCursor(cursors, plot, {100.0f, 100.0f}, tolerance)) << "the spectrum shows neither";
    plot.waterfallMode = true;
    EXPECT_TRUE(isNearCursor(cursors, plot, {100.0f, 100.0f}, tolerance));
    EXPECT_TRUE(isNearCursor(cursors, plot, {200.0f, 150.0f}, tolerance));
    // Moves the time cursor from y 150 to 180. The horizontal cursor is still at 150 but catches
    // nothing in the waterfall.
    time(1) = 0.9f;
    EXPECT_FALSE(isNearCursor(cursors, plot, {200.0f, 150.0f}, tolerance)) << "the time pair, not the horizontal one";
    ASSERT_TRUE(drag.begin(cursors, plot, {200.0f, 180.0f}, tolerance));
    EXPECT_EQ(cursors.activeCursor, 1);
    drag.move(cursors, plot, {0.0f, -20.0f});
    // -20 of 200 points is -0.1, taken from 0.9.
    EXPECT_FLOAT_EQ(time(1), 0.8f);
    EXPECT_EQ(horizontal(1), 0.75f);
}

} // namespace
