/*
 * Drives a slider with touches sent through the dispatcher and with direct setter calls, then
 * checks its value, the events it reports and the state of its renderers. Most tests start from
 * slider(), which puts a widget on the running scene with two listeners that append to the shared
 * heard log. takeHeard() returns that log and empties it, so an expectation covers what happened
 * since the previous take. The bar starts at x 200 and is 200 long, so with a maximum of 100 a
 * touch at x stands for (x - 200) / 2 percent.
 */
#include "TestImages.h"
#include "WidgetStage.h"

#include "renderer/Renderer.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

#include <cmath>

namespace kite::test {

namespace {

using ui::Slider;
using Code = EventTouch::EventCode;

class SliderTest : public WidgetStage {
protected:
    SliderTest() { renderer.init(); }
    std::string solid(const std::string& name, int w, int h, const std::string& rgba)
    {
        return images.solid(name, w, h, rgba);
    }
    void send(Code code, float x, float y) { WidgetStage::send(code, x, y); }

    // A nine-slice slider 200 wide centred at GL (300, 300): its bar spans
    // x 200 .. 400, and it logs its events and the generic codes.
    Slider* slider()
    {
        Slider* s = Slider::create(solid("bar.png", 20, 10, "(90, 90, 90, 255)"),
                                   solid("ball.png", 10, 10, "(255, 255, 255, 255)"));
        s->loadProgressBarTexture(solid("progress.png", 20, 10, "(0, 200, 0, 255)"));
        s->setScale9Enabled(true);
        s->setContentSize(Size(200, 10));
        s->setPosition(Vec2(300, 300));
        s->addEventListener([this](Ref*, Slider::EventType type) {
            // Indexed by the event's integer value, so the order here must match the order of
            // Slider::EventType.
            static const char* const names[] = {"changed", "down", "up", "cancel"};
            heard.push_back(names[static_cast<int>(type)] + std::string(" ") +
                            std::to_string(static_cast<Slider*>(stage.scene->getChildByName("slider"))->getPercent()));
        });
        s->addEventCallback([this](Ref*, int code) { heard.push_back("generic " + std::to_string(code)); });
        // The event listener looks the slider up by this name among the scene's children, so both
        // the name and addChild must be in place before the first event.
        s->setName("slider");
        stage.scene->addChild(s);
        // The first visit fits the renderers and gives the bar its length.
        s->visit(&renderer, Mat4::IDENTITY, 0);
        return s;
    }

    TestImages images;
    Renderer renderer;
};

TEST_F(SliderTest, TouchedValuesAreTruncatedAndClampedToTheBar)
{
    Slider* s = slider();
    struct Case {
        float localX;
        int percent;
    };
    // 99.9 of 200 points is 49.95 percent, cut to 49; 250 gives 125, held at 100; -3 gives -1.5,
    // held at 0.
    for (const Case c : {Case{99.9f, 49}, Case{250.0f, 100}, Case{-3.0f, 0}, Case{150.0f, 75}}) {
        EXPECT_EQ(s->getPercentWithBallPos(Vec2(200 + c.localX, 300)) >= 0, c.localX >= 0);
        // The press lands on the bar because one beside it would be refused; the move that follows
        // may then leave the bar and still set the value.
        send(Code::BEGAN, 200 + 150, 300);
        send(Code::MOVED, 200 + c.localX, 300);
        EXPECT_EQ(s->getPercent(), c.percent) << c.localX;
        send(Code::ENDED, 200 + c.localX, 300);
    }
    // The position query keeps the fraction and the sign; truncating and clamping happen when the
    // value is stored.
    EXPECT_FLOAT_EQ(s->getPercentWithBallPos(Vec2(200 + 99.9f, 300)), 49.95f);
}

TEST_F(SliderTest, EventsComeInOrderAndTheGenericCallbackAlwaysGetsZero)
{
    Slider* s = slider();
    s->setPercent(50);
    // Drops the change event that setPercent(50) has just logged.
    takeHeard();
    // On the ball at the current value: only the press.
    send(Code::BEGAN, 300, 300);
    EXPECT_EQ(takeHeard(), (Heard{"down 50", "generic 0"}));
    // Within one percent step (2 points here): nothing.
    send(Code::MOVED, 301, 300);
    EXPECT_TRUE(takeHeard().empty());
    send(Code::ENDED, 301, 300);
    // x 301 is 50.5 percent, which truncates to the current 50, so the release still reports 50.
    EXPECT_EQ(takeHeard(), (Heard{"up 50", "generic 0"}));

    // Between steps, as the ray through the camera lands a float step off.
    send(Code::BEGAN, 251, 300);
    // 51 of 200 points is 25.5, stored as 25. The value is set before the press is reported, so
    // the change comes first.
    EXPECT_EQ(takeHeard(), (Heard{"changed 25", "generic 0", "down 25", "generic 0"}));
    send(Code::MOVED, 261, 300);
    EXPECT_EQ(takeHeard(), (Heard{"changed 30", "generic 0"}));
    send(Code::CANCELLED, 261, 300);
    // Cancelling keeps the value reached by the last move instead of going back to the one before
    // the press.
    EXPECT_EQ(takeHeard(), (Heard{"cancel 30", "generic 0"}));

    // Off the bar and the ball: refused.
    send(Code::BEGAN, 450, 300);
    EXPECT_TRUE(takeHeard().empty());
}

TEST_F(SliderTest, SetPercentClampsAndReportsOnlyChanges)
{
    Slider* s = slider();
    takeHeard();
    s->setPercent(150);
    EXPECT_EQ(s->getPercent(), 100);
    s->setPercent(-5);
    EXPECT_EQ(s->getPercent(), 0);
    // Repeats the current value, so it adds nothing to the log checked below.
    s->setPercent(0);
    EXPECT_EQ(takeHeard(), (Heard{"changed 100", "generic 0", "changed 0", "generic 0"}));
    s->setMaxPercent(10);
    EXPECT_EQ(s->getPercent(), 0);
    s->setPercent(20);
    EXPECT_EQ(s->getPercent(), 10);
    // 10 of a maximum of 10 is the full bar. The ball's position is in the slider's own
    // coordinates, hence 200 and not the scene's 400.
    EXPECT_FLOAT_EQ(s->getSlidBallRenderer()->getPositionX(), 200.0f);
}

TEST_F(SliderTest, PressingGrowsABallWithoutPressedImageByTheZoomScale)
{
    Slider* s = slider();
    send(Code::BEGAN, 300, 300);
    EXPECT_FLOAT_EQ(s->getSlidBallNormalRenderer()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(s->getSlidBallNormalRenderer()->getScaleY(), 1.1f);
    send(Code::ENDED, 300, 300);
    EXPECT_FLOAT_EQ(s->getSlidBallNormalRenderer()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(s->getSlidBallNormalRenderer()->getScaleY(), 1.0f);

    // Once a pressed image is loaded, a press swaps the two balls' visibility.
    s->loadSlidBallTexturePressed(solid("pressed.png", 10, 10, "(255, 0, 0, 255)"));
    send(Code::BEGAN, 300, 300);
    EXPECT_FALSE(s->getSlidBallNormalRenderer()->isVisible());
    EXPECT_TRUE(s->getSlidBallPressedRenderer()->isVisible());
    send(Code::ENDED, 300, 300);
    EXPECT_TRUE(s->getSlidBallNormalRenderer()->isVisible());
}

TEST_F(SliderTest, NineSliceForcesAFixedSizeAndSwitchingItOffRestoresTheFlag)
{
    Slider* s = Slider::create();
    EXPECT_TRUE(s->isIgnoreContentAdaptWithSize());
    s->setScale9Enabled(true);
    EXPECT_FALSE(s->isIgnoreContentAdaptWithSize());
    // While nine-slice is on, a request to follow the content size is refused.
    s->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(s->isIgnoreContentAdaptWithSize());
    s->setScale9Enabled(false);
    EXPECT_TRUE(s->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(s->getDescription(), "Slider");
}

TEST_F(SliderTest, NoLengthNoMaximumAndNoProgressImageShowAnEmptySlider)
{
    // No images and no length: touches and values stay at 0.
    Slider* empty = Slider::create();
    empty->visit(&renderer, Mat4::IDENTITY, 0);
    // With a length of 0 the ratio has no meaning, so the result must be 0 and not infinite or
    // NaN.
    EXPECT_EQ(empty->getPercentWithBallPos(Vec2(10, 10)), 0.0f);

    // A maximum of 0: the ball rests at the start, the progress is empty.
    Slider* s = slider();
    s->setPercent(50);
    s->setMaxPercent(0);
    s->setScale9Enabled(false);
    s->setScale9Enabled(true);
    s->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(s->getSlidBallRenderer()->getPositionX(), 0.0f);
    EXPECT_EQ(s->getProgressBarRenderer()->getPreferredSize().width, 0.0f);
    // Three quarters along the bar, but three quarters of a maximum of 0 is still 0.
    send(Code::BEGAN, 350, 300);
    EXPECT_EQ(s->getPercent(), 0);
    send(Code::ENDED, 350, 300);

    // A progress image of no width in a slider that takes its image's size.
    Slider* plain = Slider::create(solid("bar2.png", 20, 10, "(90, 90, 90, 255)"), "");
    plain->visit(&renderer, Mat4::IDENTITY, 0);
    // No progress image was loaded, so fitting it to the bar would divide 20 by a width of 0; the
    // scale must stay at 1.
    EXPECT_TRUE(std::isfinite(plain->getProgressBarRenderer()->getScaleX()));
    EXPECT_EQ(plain->getProgressBarRenderer()->getScaleX(), 1.0f);
}

} // namespace

} // namespace kite::test
