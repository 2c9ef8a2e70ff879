#include "ViewResources.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/GLViewImpl.h"
#include "state/AppState.h"
#include "ui/views/common/DisplayTimeSpans.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"
#include "ui/views/power/PowerUIAndTouchLayer.h"
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include <GLFW/glfw3.h>

#include <memory>

namespace kite::test {
namespace {

// Control and the wheel as the window sends them, through a windowless
// window view into the views on the stage: the pinch it makes goes through
// the director's dispatcher as a touch screen's does.
class WheelPinchViewsTest : public ViewLayerStage {
protected:
    WheelPinchViewsTest()
    {
        state->displayClass = 3;
        host.popover = ScalingPopoverLayer::create(*state);
        window = new GLViewImpl(false);
    }
    ~WheelPinchViewsTest() override { window->release(); }

    // A window of that many window points per design point.
    void scaleWindow(float scale)
    {
        window->setFrameSize(960 * scale, 600 * scale);
        window->setDesignResolutionSize(960, 600, ResolutionPolicy::NO_BORDER);
    }
    // Notches with Control held, the pointer at a design point (y up).
    void turn(Vec2 at, float scale, int notches)
    {
        window->onGLFWMouseMoveCallBack(nullptr, at.x * scale, (600 - at.y) * scale);
        window->onGLFWKeyCallback(nullptr, GLFW_KEY_LEFT_CONTROL, 0, GLFW_PRESS, 0);
        window->onGLFWMouseScrollCallback(nullptr, 0.0, notches);
    }
    void rest()
    {
        for (int i = 0; i < 20; ++i)
            Director::getInstance()->getScheduler()->update(0.05f);
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RecordingHost host;
    GLViewImpl* window = nullptr;
};

// A notch steps the waterfall's span once, a notch back steps it back, at
// any density; the span's popover shows while the wheel turns and goes
// once it rests.
TEST_F(WheelPinchViewsTest, ANotchStepsTheWaterfallSpanOnceEitherWay)
{
    WaterfallThresholdAndTouchLayer* layer = WaterfallThresholdAndTouchLayer::create(*state, &host);
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(Size(400, 300));
    stage.scene->addChild(layer);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        scaleWindow(scale);
        state->displaySpanMs = 600'000;
        int64_t seconds = 600;
        for (int notch : {1, 1, 1, -1, -1, -1, -1, 1}) {
            turn({200, 150}, scale, notch);
            seconds = notch > 0 ? shorterDisplaySpan(seconds) : longerDisplaySpan(seconds);
            EXPECT_EQ(state->displaySpanMs, seconds * 1000) << "notch " << notch;
            EXPECT_TRUE(host.popover->isShown());
        }
        EXPECT_EQ(state->displaySpanMs, 600'000) << "three notches away, four back and one away come back";
        rest();
        EXPECT_FALSE(host.popover->isShown());
        EXPECT_EQ(layer->dragMode(), WaterfallDragMode::None);
    }
}

// On the power view a notch steps the level scale once; the scale's
// popover stays up while the wheel turns, then goes, and the new scale is
// sent to the instrument once.
TEST_F(WheelPinchViewsTest, ThePowerViewsPopoverShowsWhileTheWheelTurns)
{
    state->deviceConnected = true;
    state->hardware.powerTimeScales = {0.001f, 0.01f, 0.1f, 1.0f};
    state->hardware.powerAmplitudeScales = {1.0f, 2.0f, 5.0f, 10.0f};
    state->powerSettings.amplitudeScaleIndex = 1;
    state->powerSettings.timeScaleIndex = 1;
    PowerUIAndTouchLayer* layer = PowerUIAndTouchLayer::create(*state, &host);
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(Size(960, 600));
    stage.scene->addChild(layer);
    scaleWindow(1.0f);

    turn({480, 300}, 1.0f, 1);
    EXPECT_EQ(state->powerSettings.amplitudeScaleIndex, 2);
    EXPECT_TRUE(host.popover->isShown()) << "shown by the notch";
    turn({480, 300}, 1.0f, -1);
    turn({480, 300}, 1.0f, -1);
    EXPECT_EQ(state->powerSettings.amplitudeScaleIndex, 0);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 1) << "no sideways travel";
    EXPECT_TRUE(host.popover->isShown()) << "still shown while the wheel turns";
    rest();
    EXPECT_FALSE(host.popover->isShown()) << "gone once it rests";
    EXPECT_FALSE(host.requests.empty());
    EXPECT_EQ(layer->gesture().mode(), PowerDragMode::None);
}

} // namespace
} // namespace kite::test
