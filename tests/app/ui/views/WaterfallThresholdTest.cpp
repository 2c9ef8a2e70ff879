#include "ViewResources.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/EventKeyboard.h"
#include "base/Touch.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/ScalingPopoverLayer.h"
#include "ui/views/WaterfallThresholdAndTouchLayer.h"

#include <memory>

namespace kite::test {
namespace {

// The 2.4 GHz waterfall over a 400 x 800 point layer; -90 ... -10 dBm.
class WaterfallThresholdTest : public ViewLayerStage {
protected:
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
        for (Touch* t : touches)
            t->release();
    }
    void frame(float dt = 0.1f)
    {
        layer->update(dt);
        layer->draw(&renderer, Mat4::IDENTITY, 0);
    }
    // A touch at a point of the layer (y up).
    Touch* touchAt(Vec2 p)
    {
        auto* t = new Touch;
        t->setTouchInfo(static_cast<int>(touches.size()), p.x, 600 - p.y);
        touches.push_back(t);
        return t;
    }
    void moveBy(Touch* t, Vec2 d)
    {
        const Vec2 now = layer->convertToNodeSpace(t->getLocation());
        t->setTouchInfo(t->getID(), now.x + d.x, 600 - (now.y + d.y));
        layer->onTouchMoved(t, nullptr);
    }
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
    EXPECT_FLOAT_EQ(layer->lowerMarker()->getPositionY(), 800.0f * 5 / 80);
    EXPECT_FLOAT_EQ(layer->upperMarker()->getPositionY(), 800.0f * 53 / 80);
    EXPECT_EQ(layer->upperMarker()->getPositionX(), 400.0f);
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 0) << "no labels without a drag";
}

TEST_F(WaterfallThresholdTest, DraggingAThresholdCarriesTheOtherAlong)
{
    ASSERT_NE(layer, nullptr);
    for (SpectrumBandData& band : state->bands)
        band.waterfallDirty = false;
    Touch* t = touchAt(layer->lowerMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::LowerMarker);
    EXPECT_TRUE(state->touchActive);
    moveBy(t, {0, 600}); // 60 dB up
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallLowDbm, -25.0f);
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallHighDbm, -25.0f);
    EXPECT_TRUE(dirtyFlags()) << "raised under the trace lock";
    frame();
    EXPECT_EQ(layer->lowerLabel()->getString(), "-25.00dBm");
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 255);
    layer->onTouchEnded(t, nullptr);
    EXPECT_FALSE(state->touchActive);

    Touch* u = touchAt(layer->upperMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(u, nullptr));
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::UpperMarker) << "overlapping markers: the upper one";
    moveBy(u, {0, -1000});
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallHighDbm, -125.0f) << "not limited to the range";
    EXPECT_FLOAT_EQ(state->spectrumSettings.waterfallLowDbm, -125.0f);
    frame();
    const Size tex = layer->upperMarker()->getTexture()->getContentSize();
    EXPECT_TRUE(layer->upperMarker()->getTextureRect().equals(Rect(tex.width / 2, 0, tex.width / 2, tex.height / 2)));
    EXPECT_EQ(layer->upperMarker()->getPositionY(), 0.0f) << "pinned at the bottom";
    layer->onTouchEnded(u, nullptr);
    for (int i = 0; i < 11; ++i)
        frame();
    EXPECT_EQ(layer->lowerLabel()->getOpacity(), 0) << "gone a second after the release";
}

// However far a marker is dragged past the axis, its threshold stops at the
// limit the settings check keeps, so what a drag stores loads again.
TEST_F(WaterfallThresholdTest, ADragFarPastTheAxisStopsAtTheThresholdLimit)
{
    ASSERT_NE(layer, nullptr);
    Touch* up = touchAt(layer->upperMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(up, nullptr));
    ASSERT_EQ(layer->dragMode(), WaterfallDragMode::UpperMarker);
    for (int i = 0; i < 3; ++i)
        moveBy(up, {0, 1e6f});
    EXPECT_EQ(state->spectrumSettings.waterfallHighDbm, waterfallThresholdLimitDbm);
    layer->onTouchEnded(up, nullptr);
    frame();

    Touch* down = touchAt(layer->lowerMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(down, nullptr));
    ASSERT_EQ(layer->dragMode(), WaterfallDragMode::LowerMarker);
    moveBy(down, {0, -1e7f});
    EXPECT_EQ(state->spectrumSettings.waterfallLowDbm, -waterfallThresholdLimitDbm);
    EXPECT_EQ(state->spectrumSettings.waterfallHighDbm, waterfallThresholdLimitDbm);
    layer->onTouchEnded(down, nullptr);
}

TEST_F(WaterfallThresholdTest, ArrowKeysStepTheDisplayWindow)
{
    ASSERT_NE(layer, nullptr);
    state->displaySpanMs = 100'000;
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
    moveBy(b, {0, 60});
    EXPECT_EQ(host.reloads, 0);
    moveBy(b, {0, 40});
    EXPECT_EQ(state->displaySpanMs, 60'000) << "spreading at 60 s keeps 60 s";
    EXPECT_EQ(host.popover->amplitudeIndex(), 100u);
    EXPECT_EQ(host.reloads, 1);
    moveBy(b, {0, -100});
    EXPECT_EQ(state->displaySpanMs, 120'000);
    layer->onTouchEnded(b, nullptr);
    EXPECT_FALSE(host.popover->isShown());
    layer->onTouchEnded(a, nullptr);
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::None);
}

TEST_F(WaterfallThresholdTest, WattsModeReadsTheDefaultLowerThresholdAsZero)
{
    ASSERT_NE(layer, nullptr);
    state->commonSettings.units = PowerUnits::watts;
    Touch* t = touchAt(layer->lowerMarker()->getPosition() + Vec2(-10, 0));
    ASSERT_TRUE(layer->onTouchBegan(t, nullptr));
    frame();
    EXPECT_EQ(layer->lowerLabel()->getString(), "0 W");
    layer->onTouchCancelled(t, nullptr);
}

} // namespace
} // namespace kite::test
