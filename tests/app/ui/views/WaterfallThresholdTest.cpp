/*
 * Drives a waterfall layer's threshold markers, arrow keys and pinch by calling its touch and key
 * handlers directly. A drag passes from a synthetic touch through began, moved and ended. The
 * handlers write the dBm thresholds and the display span straight into the state, whereas marker
 * positions and label texts are read after a frame has been run. Test and layer share one
 * AppState, so a test can also write a threshold itself and let a frame carry it to the marker.
 * Reloads and popover contents are read from the recording host.
 */
#include "../../records/PowerLevelTexts.h"
#include "ViewResources.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/EventKeyboard.h"
#include "base/Touch.h"
#include "state/AppState.h"
#include "ui/views/overlay/OverlayAxis.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include <memory>

namespace kite::test {
namespace {

// The 2.4 GHz waterfall over a 400 x 800 point layer; -90 ... -10 dBm.
class WaterfallThresholdTest : public ViewLayerStage {
protected:
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failed create leaves
    // layer null here and each test asserts on it first. The closing frame places the markers,
    // whose positions the tests use to aim their touches.
    WaterfallThresholdTest()
    {
        state->displayClass = 3;
        host.popover = ScalingPopoverLayer::create(*state);
        layer = WaterfallThresholdAndTouchLayer::create(*state, &host);
        if (layer) {
            layer->setShows24GHzBand(true);
            layer->setContentSize(Size(400, 800));
            stage.scene->addChild(layer);
            frame();
        }
    }
    ~WaterfallThresholdTest() override
    {
        // Each touch was made with new and holds one reference of its own, which is given back
        // here rather than at the end of a drag, so a test can go on using a touch after releasing
        // it.
        for (Touch* t : touches)
            t->release();
    }
    // Update runs before draw. The default step of 0.1 s is what the label timing counts in:
    // eleven frames make 1.1 s.
    void frame(float dt = 0.1f)
    {
        layer->update(dt);
        layer->draw(&renderer, Mat4::IDENTITY, 0);
    }
    // A touch at a point of the layer (y up).
    Touch* touchAt(Vec2 p)
    {
        auto* t = new Touch;
        // The id is the number of touches made so far, so two fingers held together differ. Touch
        // coordinates run down from the top of the 600 point stage, hence the flip: y 50 becomes
        // 550.
        t->setTouchInfo(static_cast<int>(touches.size()), p.x, 600 - p.y);
        touches.push_back(t);
        return t;
    }
    // Moves a touch relative to where it is now, so successive calls add up. The location is read
    // back in layer space with y up and flipped again on writing, which works because the layer
    // sits unshifted at the scene's origin.
    void moveBy(Touch* t, Vec2 d)
    {
        const Vec2 now = layer->convertToNodeSpace(t->getLocation());
        t->setTouchInfo(t->getID(), now.x + d.x, 600 - (now.y + d.y));
        layer->onTouchMoved(t, nullptr);
    }
    // True when no band's redraw flag is down; a single unflagged band makes it false.
    bool dirtyFlags()
    {
        bool all = true;
        for (const SpectrumBandData& band : state->bands)
            all = all && band.waterfallDirty;
        return all;
    }
    void key(EventKeyboard::KeyCode code)
    {
        EventKeyboard event(code, true);
        layer->onKeyPressed(code, &event);
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RecordingHost host;
    WaterfallThresholdAndTouchLayer* layer = nullptr;
    std::vector<Touch*> touches;
};

TEST_F(WaterfallThresholdTest, MarkersSitAtTheThresholds)
{
    ASSERT_NE(layer, nullptr);
    // The scale spans 80 dB over 800 points, so -85 dBm lies 5 dB above the foot, at 50 points,
    // and the upper threshold of -37 dBm lies 53 dB above it, at 530.
    EXPECT_FLOAT_EQ(layer->lowerMarker()->getPositionY(), 800.0f * 5 / 80);
    EXPECT_FLOAT_EQ(layer->upperMarker()->getPositionY(), 800.0f * 53 / 80);
    // This is the right edge of the layer, so a touch 10 points further left still falls inside
    // it.
    EXPECT_EQ(layer->upperMarker()->getPositionX(), 400.0f);
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 0) << "no labels without a drag";
}

TEST_F(WaterfallThresholdTest, DraggingAThresholdCarriesTheOtherAlong)
{
    ASSERT_NE(layer, nullptr);
    // Lowered first, so that finding the flags up afterwards shows that the drag raised them.
    for (SpectrumBandData& band : state->bands)
        band.waterfallDirty = false;
    Touch* t = touchAt(layer->lowerMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::LowerMarker);
    EXPECT_TRUE(state->touchActive);
    // At 10 points per dB the lower threshold goes from -85 to -25 dBm. That passes the upper one
    // at -37, which is pushed along so that low never exceeds high.
    moveBy(t, {0, 600}); // 60 dB up
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallLowDbm, -25.0f);
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallHighDbm, -25.0f);
    EXPECT_TRUE(dirtyFlags()) << "raised under the trace lock";
    frame();
    EXPECT_EQ(layer->lowerLabel()->getString(), "-25.00dBm");
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 255);
    layer->onTouchEnded(t, nullptr);
    EXPECT_FALSE(state->touchActive);

    // Both thresholds are now -25 dBm, so this touch lies equally close to either marker.
    Touch* u = touchAt(layer->upperMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(u, nullptr));
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::UpperMarker) << "overlapping markers: the upper one";
    // The travel is worth 100 dB, which from -25 would end at -125 dBm; the scale stops it at -90
    // and the lower threshold is taken down with it.
    moveBy(u, {0, -1000});
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallHighDbm, -90.0f) << "held at the foot of the scale";
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallLowDbm, -90.0f);
    frame();
    EXPECT_EQ(layer->upperMarker()->getPositionY(), 0.0f) << "at the foot of the plot";
    layer->onTouchEnded(u, nullptr);
    for (int i = 0; i < 11; ++i)
        frame();
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 0) << "gone a second after the release";
}

// However far a marker is dragged past the axis (off the window), its
// threshold stops at the end of the plot's level scale, and a drag back
// moves it from there at once.
TEST_F(WaterfallThresholdTest, AMarkerDraggedOutAndBackStaysOnTheScale)
{
    ASSERT_NE(layer, nullptr);
    struct Case {
        const char* what;
        bool upper;
        float out;  // points travelled off the plot
        float back; // then back towards it
        float atEnd;
        float afterBack;
    };
    // 10 points per dB over the 800 point plot of -90 ... -10 dBm.
    const Case cases[] = {
        {"upper, up and down", true, 1e6f, -160.0f, -10.0f, -26.0f},
        {"lower, down and up", false, -1e7f, 160.0f, -90.0f, -74.0f},
        {"upper, down and up", true, -5000.0f, 100.0f, -90.0f, -80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both thresholds are put back for each case, since the previous one may have moved the
        // pair. The frame then brings the markers to these values before the touch is aimed.
        state->spectrumSettings.waterfallHighDbm = -37.0f;
        state->spectrumSettings.waterfallLowDbm = -85.0f;
        frame();
        Sprite* marker = c.upper ? layer->upperMarker() : layer->lowerMarker();
        float& threshold = c.upper ? state->spectrumSettings.waterfallHighDbm : state->spectrumSettings.waterfallLowDbm;
        Touch* t = touchAt(marker->getPosition() + Vec2(-10, 0));
        ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
        ASSERT_EQ(layer->dragMode(), c.upper ? WaterfallDragMode::UpperMarker : WaterfallDragMode::LowerMarker);
        // Split into three moves so that the later ones arrive while the threshold already stands
        // at the end of the scale.
        for (int i = 0; i < 3; ++i)
            moveBy(t, {0, c.out / 3});
        EXPECT_FLOAT_EQ(threshold, c.atEnd);
        // The travel beyond the end must not be stored up: 160 points down from -10 dBm gives -26
        // at once, although the finger is still far outside the plot.
        moveBy(t, {0, c.back});
        EXPECT_NEAR(threshold, c.afterBack, 0.01f) << "moved from where it stood";
        EXPECT_LE(state->spectrumSettings.waterfallLowDbm, state->spectrumSettings.waterfallHighDbm);
        layer->onTouchEnded(t, nullptr);
    }

    // A threshold stored beyond the scale joins it with the first move.
    state->spectrumSettings.waterfallHighDbm = 250.0f;
    frame();
    Touch* t = touchAt(layer->upperMarker()->getPosition() + Vec2(-10, -10));
    ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
    ASSERT_EQ(layer->dragMode(), WaterfallDragMode::UpperMarker);
    // Five dB down from 250 would still be 245, so the first move only brings the threshold to the
    // top of the scale, -10 dBm. The second move of 5 dB then counts in full and gives -15.
    moveBy(t, {0, -50});
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallHighDbm, -10.0f);
    moveBy(t, {0, -50});
    EXPECT_NEAR(state->spectrumSettings.waterfallHighDbm, -15.0f, 0.01f);
    layer->onTouchEnded(t, nullptr);
}

TEST_F(WaterfallThresholdTest, ArrowKeysStepTheDisplayWindow)
{
    ASSERT_NE(layer, nullptr);
    state->displaySpanMs = 100'000;
    // A span of 100 s lies between two steps: up goes to the next shorter one, 60 s, and down to
    // the next longer one, 120 s.
    key(EventKeyboard::KeyCode::KEY_UP);
    EXPECT_EQ(state->displaySpanMs, 60'000);
    EXPECT_EQ(host.popover->amplitudeIndex(), 100u);
    EXPECT_EQ(host.popover->amplitudeCount(), 100u);
    EXPECT_EQ(host.popover->timeCount(), 0u);
    EXPECT_EQ(host.popover->amplitudeText(), "Duration 1m");
    EXPECT_TRUE(host.popover->isShown());
    EXPECT_NE(layer->lastKeyTime(), 0);
    EXPECT_EQ(host.reloads, 1);

    state->displaySpanMs = 100'000;
    key(EventKeyboard::KeyCode::KEY_DOWN);
    EXPECT_EQ(state->displaySpanMs, 120'000);
    state->displaySpanMs = 10'800'000;
    // Three hours is the longest step, so the span stays, but the key still shows the popover's
    // position and asks for a reload. That makes three reloads, and the left arrow adds none.
    key(EventKeyboard::KeyCode::KEY_DOWN);
    EXPECT_EQ(state->displaySpanMs, 10'800'000);
    EXPECT_EQ(host.popover->amplitudeIndex(), 0u);
    key(EventKeyboard::KeyCode::KEY_LEFT);
    EXPECT_EQ(host.reloads, 3) << "other keys do nothing";
}

TEST_F(WaterfallThresholdTest, APinchStepsPerHundredPointsOfVerticalTravel)
{
    ASSERT_NE(layer, nullptr);
    state->displaySpanMs = 60'000;
    Touch* a = touchAt({200, 300});
    Touch* b = touchAt({200, 500});
    ASSERT_TRUE(layer->onTouchBegan(a, nullptr));
    ASSERT_TRUE(layer->onTouchBegan(b, nullptr));
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::Pinch);
    // The fingers start 200 points apart vertically. Sixty points of spreading is short of a step,
    // and the next forty complete the hundred, so travel adds up across moves.
    moveBy(b, {0, 60});
    EXPECT_EQ(host.reloads, 0);
    moveBy(b, {0, 40});
    EXPECT_EQ(state->displaySpanMs, 60'000) << "spreading at 60 s keeps 60 s";
    EXPECT_EQ(host.popover->amplitudeIndex(), 100u);
    EXPECT_EQ(host.reloads, 1);
    // Closing by 100 points steps the other way, from 60 s to the next longer span.
    moveBy(b, {0, -100});
    EXPECT_EQ(state->displaySpanMs, 120'000);
    // Lifting one finger already hides the popover; the drag mode is checked once the second is up
    // as well.
    layer->onTouchEnded(b, nullptr);
    EXPECT_FALSE(host.popover->isShown());
    layer->onTouchEnded(a, nullptr);
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::None);
}

// In watts every threshold reads with its prefix (the default lower one,
// -85 dBm, is 3.16 pW, not "0 W"), and says the power the axis beside it
// says at that level.
TEST_F(WaterfallThresholdTest, WattsMarkersReadEveryLevelAsTheAxisDoes)
{
    ASSERT_NE(layer, nullptr);
    state->commonSettings.units = PowerUnits::watts;
    // A wider range than the default, to make room for levels outside -90 to -10 dBm.
    state->hardware.range2p4GHz = {-150.0f, 0.0f};
    // The touch is held through the whole loop because the labels show during a drag. The
    // thresholds are written directly and no move is sent, so the drag itself does not change
    // them.
    Touch* t = touchAt(layer->lowerMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
    frame();
    EXPECT_EQ(layer->lowerLabel()->getString(), "3.16 pW") << "the default lower threshold";
    for (const PowerLevelTexts& level : powerLevelTexts) {
        state->spectrumSettings.waterfallLowDbm = level.dbm;
        state->spectrumSettings.waterfallHighDbm = level.dbm + 5.0f;
        frame();
        const std::string lower = layer->lowerLabel()->getString();
        EXPECT_EQ(lower, std::string(level.threeDigits) + "W") << level.dbm << " dBm";
        // The numbers are compared rather than the texts, as the axis may format them differently.
        // Half a percent is the most that rounding to three digits can shift a value, as when
        // 1.005 becomes 1.00.
        const double axis = shownQuantity(axisLevelText(level.dbm, 0, true));
        EXPECT_NEAR(shownQuantity(lower), axis, axis * 0.005) << level.dbm << " dBm";
        // Searching backwards from position 0 can match only at the start, so this fails just when
        // the label begins with a bare zero.
        EXPECT_NE(layer->upperLabel()->getString().rfind("0 ", 0), 0u) << level.dbm + 5.0f << " dBm";
    }
    layer->onTouchCancelled(t, nullptr);
}

} // namespace
} // namespace kite::test
