/*
 * Checks the scaling popover on two levels: the free functions that choose a step box's look and
 * advance the fade, and the layer that shows the result. The fixture builds a popover from a fresh
 * AppState and adds it to the test stage. Its tests set counts, indices and texts, then call
 * visit() before they read boxes, tracks and labels, because the layer brings these up to date
 * during a visit. The fade moves on by one step per visit too, so a number of visits stands for a
 * number of frames.
 */
#include "ViewResources.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "state/AppState.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"

#include <memory>

namespace kite::test {
namespace {

TEST(ScalingPopoverLayoutTest, LooksBetweenTheStartAndTheCurrentStep)
{
    using L = ScalingBoxLook;
    // The arguments are the box, the current step and the start step. With 3 and 7, boxes 3 to 6
    // look current and box 7 keeps the start look, so the run stops just short of the start.
    const std::vector<L> forward{L::outside, L::outside, L::outside, L::current, L::current,
                                 L::current, L::current, L::start,   L::outside};
    for (unsigned i = 0; i < forward.size(); ++i)
        EXPECT_EQ(scalingBoxLook(i, 3, 7), forward[i]) << i;
    EXPECT_EQ(scalingBoxLook(5, 5, 5), L::current) << "the current look wins over the start";
}

TEST(ScalingPopoverLayoutTest, FadesInWithinSevenFramesAndOutWithinFortyThree)
{
    uint8_t opacity = 0;
    int frames = 0;
    // Each call climbs by 40 and has to stop at 255. Six calls give 240; a seventh without the
    // stop would give 280, which wraps to 24 in a uint8_t, and the loop would run on.
    for (; opacity < 255; ++frames)
        opacity = scalingPopoverFade(opacity, true);
    EXPECT_EQ(frames, 7);
    // The way out begins at the 255 reached above. A constant step of 6 fits the count: 42 calls
    // take off 252 and leave 3, and the 43rd has to stop at 0.
    for (frames = 0; opacity > 0; ++frames)
        opacity = scalingPopoverFade(opacity, false);
    EXPECT_EQ(frames, 43);
    EXPECT_EQ(scalingPopoverFade(100, true), 140) << "climbing again from where it stood";
}

class ScalingPopoverTest : public ViewLayerStage {
protected:
    ScalingPopoverTest()
    {
        state->displayClass = 3;
        popover = ScalingPopoverLayer::create(*state);
        if (popover)
            stage.scene->addChild(popover, 100);
    }
    void visit() { popover->visit(&renderer, Mat4::IDENTITY, 0); }
    // Recovers each box's look by comparing the part of the texture it shows with the three known
    // rects. A box that matches none adds nothing, so the list comes out shorter than the row and
    // the comparison fails.
    std::vector<ScalingBoxLook> looks() const
    {
        std::vector<ScalingBoxLook> out;
        for (const Sprite* box : popover->stepBoxes()) {
            const Rect rect = box->getTextureRect();
            for (ScalingBoxLook look : {ScalingBoxLook::outside, ScalingBoxLook::start, ScalingBoxLook::current})
                if (rect.equals(popover->lookRect(look)))
                    out.push_back(look);
        }
        return out;
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    // Stays null when create() fails, so each test asserts on it before anything else.
    ScalingPopoverLayer* popover = nullptr;
};

TEST_F(ScalingPopoverTest, StepBoxesOfTheTimeRow)
{
    ASSERT_NE(popover, nullptr);
    popover->setAmplitudeCount(0);
    popover->setTimeCount(16);
    popover->setTimeIndex(10);
    popover->setTimeStartIndex(9);
    visit();
    std::vector<ScalingBoxLook> expected(16, ScalingBoxLook::outside);
    expected[10] = ScalingBoxLook::current;
    expected[9] = ScalingBoxLook::start;
    EXPECT_EQ(looks(), expected);
    const std::vector<Sprite*> boxes = popover->stepBoxes();
    const float step = popover->lookRect(ScalingBoxLook::outside).size.width + 2.0f;
    EXPECT_FLOAT_EQ(boxes[1]->getPositionX() - boxes[0]->getPositionX(), step);
    EXPECT_FLOAT_EQ(boxes[0]->getPositionY(), popover->magnifier()->getBoundingBox().getMinY());
    EXPECT_FALSE(popover->isDirty());

    // The current step now lies below the start, so the run covers 3 to 6. Boxes 9 and 10 must
    // fall back to the outside look, which shows that a visit restyles the whole row.
    popover->setTimeIndex(3);
    popover->setTimeStartIndex(7);
    visit();
    expected.assign(16, ScalingBoxLook::outside);
    for (int i = 3; i < 7; ++i)
        expected[static_cast<size_t>(i)] = ScalingBoxLook::current;
    expected[7] = ScalingBoxLook::start;
    EXPECT_EQ(looks(), expected);
    EXPECT_EQ(popover->timeTrack()->getOpacity(), 0);
}

TEST_F(ScalingPopoverTest, TheWaterfallsSingleAmplitudeBar)
{
    ASSERT_NE(popover, nullptr);
    // With steps off, a row is a continuous track with a fill instead of boxes: index 50 of 100
    // fills half the track's height. A count of 0 and an empty text hide the time row through
    // opacity.
    popover->setTimeSteps(false);
    popover->setAmplitudeSteps(false);
    popover->setTimeCount(0);
    popover->setAmplitudeCount(100);
    popover->setAmplitudeIndex(50);
    popover->setTimeText("");
    popover->setAmplitudeText("Duration 2m");
    visit();
    EXPECT_TRUE(popover->stepBoxes().empty()) << "the pool gave its boxes back";
    EXPECT_EQ(popover->amplitudeTrack()->getOpacity(), 255);
    EXPECT_EQ(popover->amplitudeFill()->getOpacity(), 255);
    EXPECT_EQ(popover->timeTrack()->getOpacity(), 0);
    EXPECT_FLOAT_EQ(popover->amplitudeFill()->getContentSize().height,
                    popover->amplitudeTrack()->getContentSize().height / 2.0f);
    EXPECT_EQ(popover->timeLabel()->getOpacity(), 0);
    EXPECT_EQ(popover->amplitudeLabel()->getOpacity(), 255);
    EXPECT_EQ(popover->amplitudeLabel()->getString(), "Duration 2m");

    popover->setAmplitudeText("Duration 2m");
    EXPECT_FALSE(popover->isDirty()) << "the same text again";
    popover->setAmplitudeText("Duration 3m");
    EXPECT_TRUE(popover->isDirty());
}

TEST_F(ScalingPopoverTest, ShowAndHideFadeInItsVisits)
{
    ASSERT_NE(popover, nullptr);
    EXPECT_FALSE(popover->isOnScreen());
    popover->show();
    for (int i = 0; i < 6; ++i)
        visit();
    EXPECT_TRUE(popover->isOnScreen());
    EXPECT_LT(popover->getOpacity(), 255);
    visit();
    EXPECT_EQ(popover->getOpacity(), 255);
    popover->hide();
    // 42 visits take 252 off 255, so the popover is still faintly visible. Only the visit that
    // reaches 0 takes it off screen.
    for (int i = 0; i < 42; ++i)
        visit();
    EXPECT_TRUE(popover->isOnScreen());
    visit();
    EXPECT_FALSE(popover->isOnScreen());
}

} // namespace
} // namespace kite::test
