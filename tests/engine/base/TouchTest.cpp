/*
 * Feeds one Touch three positions in turn and checks that the first fixes the start point, while
 * later ones shift the previous point and replace the forces.
 */
#include "EventStage.h"

#include "base/Touch.h"

#include <gtest/gtest.h>

using namespace kite;

TEST(TouchTest, UpdatesMoveThePreviousPointAndKeepTheStart)
{
    EventStage stage;
    Touch touch;
    touch.setTouchInfo(3, 100, 200);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_EQ(touch.getDelta(), Vec2());
    EXPECT_EQ(touch.getStartLocation(), touch.getLocation());
    EXPECT_EQ(touch.getPreviousLocation(), touch.getLocation());
    EXPECT_TRUE(nearPoint(touch.getLocation(), Vec2(100, EventStage::kViewHeight - 200)));

    touch.setTouchInfo(3, 100, 200, 0.5f, 1.0f);
    EXPECT_EQ(touch.getDelta(), Vec2());
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 1.0f);

    // The view's y falls from 200 to 180, which gives a delta of +20 in y; without force arguments
    // both forces go back to 0.
    touch.setTouchInfo(3, 130, 180);
    EXPECT_TRUE(nearPoint(touch.getDelta(), Vec2(30, 20))) << "y grows upwards once converted";
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(100, 200));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(100, 200));
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 0.0f);
}
