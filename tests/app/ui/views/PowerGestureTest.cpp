/*
 * Drives the touch handling of the power plot at two levels: PowerGesture alone, given finger
 * counts and targets, and PowerUIAndTouchLayer, which finds the targets under real touches. A
 * gesture runs from begin() with the number of fingers through drag() or pinch() to end() with the
 * number left, or to cancel(). A dragged trigger value stays in the gesture until end() writes it
 * to AppState and makes a request to the host, whereas marker offsets and scale steps change the
 * state at once. RecordingHost collects the requests for the tests to compare.
 */
#include "../../records/PowerLevelTexts.h"
#include "ViewResources.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Touch.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"
#include "ui/views/power/PowerGesture.h"
#include "ui/views/power/PowerUIAndTouchLayer.h"

#include <memory>

namespace kite::test {
namespace {

using Request = RecordingHost::SettingsRequest;

// A connected instrument in persistence mode over a 400 x 200 point plot,
// levels -40 ... 0 dBm, 1 s per division.
class PowerGestureTest : public ::testing::Test {
protected:
    PowerGestureTest()
    {
        state->deviceConnected = true;
        state->hardware.powerTimeScales = {0.001f, 0.01f, 0.1f, 1.0f};
        state->hardware.powerAmplitudeScales = {1.0f, 2.0f, 5.0f};
        state->hardware.rollThresholdIndex = 0;
        // Index 3 selects 1 s per division; ten divisions make 10 s across 400 points, or 40
        // points per second, and 40 dB over 200 points gives 5 points per dB. The expected values
        // of the drag tests rest on these two ratios.
        state->powerSettings.timeScaleIndex = 3;
        state->powerSettings.amplitudeScaleIndex = 1;
    }
    void beginOn(PowerTouchTargets targets = {}) { gesture.begin(1, targets, &host); }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RecordingHost host;
    PowerGesture gesture{*state};
    const Size plot{400, 200};
};

TEST_F(PowerGestureTest, AGroundMarkerDragStopsAtTheBottomAndBelowTheTop)
{
    PowerTouchTargets targets;
    targets.groundMarker[0] = true;
    beginOn(targets);
    ASSERT_EQ(gesture.mode(), PowerDragMode::GroundMarker);
    EXPECT_TRUE(state->touchActive);
    gesture.drag({0, 50}, plot, 24);
    EXPECT_FLOAT_EQ(state->liveChannel.settings.offset, 10.0f) << "50 points of 200 over 40 dB";
    EXPECT_FLOAT_EQ(gesture.offsetPoints(0, plot.height), 50.0f);
    gesture.drag({0, 500}, plot, 24);
    EXPECT_FLOAT_EQ(gesture.offsetPoints(0, plot.height), 188.0f) << "H minus half the marker";
    gesture.drag({0, -1000}, plot, 24);
    EXPECT_FLOAT_EQ(state->liveChannel.settings.offset, 0.0f);
    gesture.end(0, &host);
    EXPECT_TRUE(host.requests.empty()) << "the offset is the view's own";
    EXPECT_FALSE(state->touchActive);
}

TEST_F(PowerGestureTest, TheCursorChannelsMarkerIsTestedFirstEvenWhenHidden)
{
    // The selected channel's marker is tried first, without a look at its visible flag; the other
    // one counts only when its channel is shown. So with both under the finger the hidden channel
    // 1 wins, while in the second half, with channel 0 selected, the touch falls through to the
    // trigger position.
    state->referenceChannel.settings.visible = 0;
    state->powerSettings.selectedChannel = 1;
    PowerTouchTargets both;
    both.groundMarker = {true, true};
    beginOn(both);
    EXPECT_EQ(state->powerSettings.selectedChannel, 1);
    EXPECT_EQ(gesture.mode(), PowerDragMode::GroundMarker);
    gesture.end(0, &host);

    PowerTouchTargets reference;
    reference.groundMarker[1] = true;
    state->powerSettings.selectedChannel = 0;
    beginOn(reference);
    EXPECT_EQ(state->powerSettings.selectedChannel, 0) << "a hidden channel's marker is not caught";
    EXPECT_EQ(gesture.mode(), PowerDragMode::TriggerPosition);
}

TEST_F(PowerGestureTest, TheTriggerPositionStopsAtHalfThePlotToTheRight)
{
    state->powerSettings.triggerPosition = 1.0f;
    beginOn();
    ASSERT_EQ(gesture.mode(), PowerDragMode::TriggerPosition);
    // Each drag() is a movement added to the value as already clamped, not a total since the
    // start: 1 + 40 / 40 = 2, then 2 - 100 is held at -5, then -5 + 8000 / 40 = 195.
    gesture.drag({-40, 0}, plot, 24);
    EXPECT_FLOAT_EQ(gesture.dragTriggerPosition(), 2.0f) << "10 s across 400 points, leftwards is later";
    gesture.drag({4000, 0}, plot, 24);
    EXPECT_FLOAT_EQ(gesture.dragTriggerPosition(), -5.0f) << "-T/2";
    gesture.drag({-8000, 0}, plot, 24);
    EXPECT_FLOAT_EQ(gesture.dragTriggerPosition(), 195.0f) << "no limit to the left";
    gesture.end(0, &host);
    EXPECT_FLOAT_EQ(state->powerSettings.triggerPosition, 195.0f);
    EXPECT_EQ(host.requests, (std::vector<Request>{{true, false, false}}));
}

TEST_F(PowerGestureTest, ATriggerLevelDragRearmsTheSingleTraceAndClears)
{
    state->runState = RunState::singleCaptured;
    PowerTouchTargets targets;
    targets.triggerBubble = true;
    beginOn(targets);
    ASSERT_EQ(gesture.mode(), PowerDragMode::TriggerLevel);
    EXPECT_TRUE(state->powerPreview.active) << "a held trace previews the drag";
    gesture.drag({0, 20}, plot, 24);
    EXPECT_FLOAT_EQ(gesture.dragTriggerLevel(), -30.56f + 4.0f);
    gesture.end(0, &host);
    EXPECT_FLOAT_EQ(state->powerSettings.analogLevel, -26.56f);
    // Ending the drag arms the single trace again, and the second flag of the request is set too,
    // unlike after a trigger position drag.
    EXPECT_EQ(state->runState, RunState::singleArmed);
    EXPECT_EQ(host.requests, (std::vector<Request>{{true, true, false}}));
}

TEST_F(PowerGestureTest, ACancelledDragChangesNothing)
{
    beginOn();
    gesture.drag({-40, 0}, plot, 24);
    gesture.cancel(0);
    EXPECT_EQ(gesture.mode(), PowerDragMode::None);
    EXPECT_FLOAT_EQ(state->powerSettings.triggerPosition, 0.0f);
    EXPECT_TRUE(host.requests.empty());
    EXPECT_FALSE(state->touchActive);
}

TEST_F(PowerGestureTest, WithoutAnInstrumentOnlyTheGroundMarkerMoves)
{
    state->deviceConnected = false;
    state->runState = RunState::paused;
    PowerTouchTargets targets;
    targets.triggerBubble = true;
    // The bubble is under the finger but is refused, and a refused touch must leave touchActive
    // off. Further down, the begin() with two fingers is ignored and the marker drag goes on.
    beginOn(targets);
    EXPECT_EQ(gesture.mode(), PowerDragMode::None);
    EXPECT_FALSE(state->touchActive);
    targets.groundMarker[0] = true;
    beginOn(targets);
    EXPECT_EQ(gesture.mode(), PowerDragMode::GroundMarker);
    EXPECT_FALSE(state->powerPreview.active) << "no preview stays without an instrument";
    gesture.begin(2, {}, &host);
    EXPECT_EQ(gesture.mode(), PowerDragMode::GroundMarker) << "no pinch either";
}

class PowerPinchTest : public ViewLayerStage {
protected:
    PowerPinchTest()
    {
        state->displayClass = 3;
        state->deviceConnected = true;
        state->hardware.powerTimeScales = {0.001f, 0.01f, 0.1f, 1.0f};
        state->hardware.powerAmplitudeScales = {1.0f, 2.0f, 5.0f};
        state->powerSettings.timeScaleIndex = 1;
        state->powerSettings.amplitudeScaleIndex = 1;
        host.popover = ScalingPopoverLayer::create(*state);
        // The second finger turns the drag begun by the first into a pinch, and the drag given up
        // makes no request of its own.
        gesture.begin(1, {}, &host);
        gesture.begin(2, {}, &host);
    }
    // Both fingers move sideways by dx each, apart (spread) or together.
    void pinch(float dx, bool spread)
    {
        const float s = spread ? 1.0f : -1.0f;
        // The arguments are the present and the previous point of each finger. The gap changes by
        // 2 x dx, so pinch(30, true) adds 60 points of travel, and a further pinch(20, true)
        // completes the 100 for a step.
        gesture.pinch({100 - s * dx, 100}, {100, 100}, {300 + s * dx, 100}, {300, 100}, &host);
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RecordingHost host;
    PowerGesture gesture{*state};
};

TEST_F(PowerPinchTest, EveryHundredPointsOfTravelStepsTheTimeScaleOnce)
{
    ASSERT_EQ(gesture.mode(), PowerDragMode::Pinch);
    ASSERT_NE(host.popover, nullptr);
    pinch(30, true);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 1) << "60 points so far";
    EXPECT_FALSE(host.popover->isShown());
    pinch(20, true);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 2);
    EXPECT_FLOAT_EQ(gesture.pinchTravel().x, 0.0f);
    EXPECT_EQ(state->powerSettings.amplitudeScaleIndex, 1) << "no vertical travel";
    EXPECT_TRUE(host.popover->isShown());
    EXPECT_EQ(host.popover->timeCount(), 4u);
    EXPECT_EQ(host.popover->timeIndex(), 2u);
    EXPECT_EQ(host.popover->timeStartIndex(), 1u) << "set while the popover was not on screen";
    EXPECT_EQ(host.popover->timeText(), "T: 100 ms");
    EXPECT_EQ(host.popover->amplitudeText(), "A: 2 dBm");

    pinch(50, false);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, 1) << "fingers closing step down";
    // With one finger still down the pinch is not over: the popover goes, but the request waits
    // until the last finger lifts.
    gesture.end(1, &host);
    EXPECT_FALSE(host.popover->isShown()) << "hidden when one finger is left";
    EXPECT_TRUE(host.requests.empty());
    gesture.end(0, &host);
    EXPECT_EQ(host.requests, (std::vector<Request>{{true, false, false}}));
    EXPECT_EQ(gesture.mode(), PowerDragMode::None);
}

// The layer: touches go to the gesture by what lies under them.
class PowerUITouchTest : public ViewLayerStage {
protected:
    PowerUITouchTest()
    {
        state->displayClass = 3;
        state->deviceConnected = true;
        layer = PowerUIAndTouchLayer::create(*state, &host);
        if (layer) {
            layer->setContentSize(Size(960, 600));
            stage.scene->addChild(layer);
            // One update and draw puts the markers in place, which the tests need before they read
            // bounding boxes to aim at.
            layer->update(0.1f);
            layer->draw(&renderer, Mat4::IDENTITY, 0);
        }
    }
    ~PowerUITouchTest() override
    {
        // A touch made with new starts with one reference, and that one belongs to the fixture.
        for (Touch* t : touches)
            t->release();
    }
    // A touch at a point of the layer (y up), given in view points (y down).
    Touch* touchAt(Vec2 p)
    {
        auto* t = new Touch;
        // The view's y runs down from the top of the 600-point layer, hence 600 - y. The running
        // count gives each touch its own id.
        t->setTouchInfo(static_cast<int>(touches.size()), p.x, 600 - p.y);
        touches.push_back(t);
        return t;
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RecordingHost host;
    PowerUIAndTouchLayer* layer = nullptr;
    std::vector<Touch*> touches;
};

TEST_F(PowerUITouchTest, TouchesOnTheMarkersAndElsewhere)
{
    ASSERT_NE(layer, nullptr);
    const Rect marker = layer->groundMarker(0)->getBoundingBox();
    Touch* onMarker = touchAt({marker.getMidX(), marker.getMidY()});
    ASSERT_TRUE(layer->onTouchBegan(onMarker, nullptr));
    EXPECT_EQ(layer->gesture().mode(), PowerDragMode::GroundMarker);
    // A smaller view y is higher up, so this moves the same touch, id 0, up by 60 points.
    onMarker->setTouchInfo(0, marker.getMidX(), 600 - marker.getMidY() - 60);
    layer->onTouchMoved(onMarker, nullptr);
    EXPECT_FLOAT_EQ(layer->channelOffset(0), 60.0f);
    layer->onTouchEnded(onMarker, nullptr);
    EXPECT_EQ(layer->activeTouchCount(), 0u);

    EXPECT_FALSE(layer->onTouchBegan(touchAt({-5, 300}), nullptr)) << "outside the layer";
    Touch* free = touchAt({480, 300});
    ASSERT_TRUE(layer->onTouchBegan(free, nullptr));
    EXPECT_EQ(layer->gesture().mode(), PowerDragMode::TriggerPosition);
    layer->onTouchEnded(free, nullptr);
    // A tap without movement still ends as a trigger position drag and makes its request; the
    // marker drag before it made none.
    EXPECT_EQ(host.requests, (std::vector<Request>{{true, false, false}}));
}

TEST_F(PowerUITouchTest, MarkersFollowTheSettings)
{
    ASSERT_NE(layer, nullptr);
    state->powerSettings.analogLevel = -60.0f; // below the -40 ... 0 dBm range
    state->powerSettings.triggerPosition = -100.0f;
    state->hardware.powerTimeScales = {1.0f};
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    Sprite* bubble = layer->triggerBubble();
    const Size t = bubble->getTexture()->getContentSize();
    // With the level under the range the bubble shows the texture quarter that starts at half its
    // width, and its lower right corner is held in the lower right corner of the layer.
    EXPECT_TRUE(bubble->getTextureRect().equals(Rect(t.width / 2, 0, t.width / 2, t.height / 2)));
    EXPECT_EQ(bubble->getAnchorPoint(), Vec2(1, 0));
    EXPECT_EQ(bubble->getPosition(), Vec2(960, 0));
    EXPECT_EQ(layer->triggerPositionIcon()->getPosition().x, 960.0f) << "held at the right edge";

    // Later positions lie further left, so 100 s is off the plot on that side, as -100 s was on
    // the right.
    state->powerSettings.triggerPosition = 100.0f;
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->triggerPositionIcon()->getAnchorPoint(), Vec2(0, 0.5f)) << "the sideways icon at the left";
    EXPECT_EQ(layer->triggerPositionIcon()->getPosition().x, 0.0f);
}

// The level dragged, in watts, reads with its prefix at every level down to
// -140 dBm (it read "0 W" under -60 dBm).
TEST_F(PowerUITouchTest, TheDraggedLevelReadsInWattsAtEveryLevel)
{
    ASSERT_NE(layer, nullptr);
    state->commonSettings.units = PowerUnits::watts;
    // The range is widened so that the levels down to -140 dBm lie inside the plot.
    state->hardware.powerRange = {-150.0f, 0.0f};
    for (const PowerLevelTexts& level : powerLevelTexts) {
        state->powerSettings.analogLevel = level.dbm;
        // The bubble must be drawn at the new level before its box is read for the touch; the
        // second draw then brings the label of the drag up to date.
        layer->draw(&renderer, Mat4::IDENTITY, 0);
        const Rect bubble = layer->triggerBubble()->getBoundingBox();
        Touch* t = touchAt({bubble.getMidX(), bubble.getMidY()});
        ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
        ASSERT_EQ(layer->gesture().mode(), PowerDragMode::TriggerLevel) << level.dbm << " dBm";
        layer->draw(&renderer, Mat4::IDENTITY, 0);
        EXPECT_EQ(layer->dragLevelLabel()->getString(), std::string(level.threeDigits) + "W") << level.dbm << " dBm";
        // Cancelling ends the drag without writing a level, which leaves the gesture free for the
        // next round.
        layer->onTouchCancelled(t, nullptr);
    }
}

TEST_F(PowerUITouchTest, TheReadOutBoxGrowsAndShrinksWithTheSlots)
{
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->measurementBox(), nullptr);
    // 255 marks an unused slot, so three of the six are in use and three name labels appear.
    state->powerSettings.measurementSlots = {0, 3, 17, 255, 255, 255};
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    ASSERT_NE(layer->measurementBox(), nullptr);
    EXPECT_EQ(layer->measurementNameLabels().size(), 3u);
    EXPECT_EQ(layer->measurementValueLabels()[2]->getString(), "--");
    state->powerSettings.measurementSlots = {17, 255, 255, 255, 255, 255};
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->measurementNameLabels().size(), 1u);
    EXPECT_EQ(layer->measurementNameLabels()[0]->getString(), "Max:");
    // With no slot in use the box itself is taken down and its pointer is null again.
    state->powerSettings.measurementSlots.fill(255);
    layer->draw(&renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(layer->measurementBox(), nullptr);
    EXPECT_TRUE(layer->measurementNameLabels().empty());
}

} // namespace
} // namespace kite::test
