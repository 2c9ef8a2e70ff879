/*
 * Draws the overlay layers (waterfall thresholds, power markers, channel guide, legends and
 * scaling popover) on the GPU and checks where their parts light up and what their labels read. A
 * test creates a layer on the fixture's own state, sets the fields it shows, and calls update or
 * draw once so that markers and buttons have their places. Where a drag is tested, touches are
 * handed straight to the layer's handlers, using positions read back from it. The picture is then
 * drawn, saved as a PNG and searched by rectangle rather than compared with a stored one.
 */
#include "../../../../../engine/2d/metal/NodeDrawing.h"
#include "../../../../../support/KeptSearchPaths.h"
#include "../../../../../support/SavePNG.h"

#include "2d/FontAtlasCache.h"
#include "platform/FileUtils.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/views/guide/ChannelGuideButton.h"
#include "ui/views/guide/ChannelGuideLayer.h"
#include "ui/views/overlay/OverlayLayer.h"
#include "ui/views/overlay/ScalingPopoverLayer.h"
#include "ui/views/power/PowerUIAndTouchLayer.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Touch.h"
#include "radio/AccessPoint.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using kite::test::Pixel;

// Adds the three colours and leaves out alpha, so opaque black is not lit and neither is a faint
// grey such as 20, 20, 20, whose sum is just 60.
bool lit(const Pixel& p) { return p[0] + p[1] + p[2] > 60; }

// The overlays drawn on the GPU into a 320 x 200 drawable over a state of
// their own, with the application's fonts, images and English texts.
class OverlayScreenshotTest : public kite::test::NodeDrawingOf<320, 200> {
protected:
    // The search paths replace the whole list, with the desktop folder looked in first. They are
    // set before the localization object is asked for, so that it can find its texts if this is
    // its first use.
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        files->setSearchPaths({std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd", SCOUT_RESOURCE_ROOT});
        Localization::getInstance();
        renderer->setScissorRect(0, 0, kWidth, kHeight);
        state->displayClass = 3;
    }
    // The layers refer to the fixture's state, so they are let go here, while it still exists:
    // members are destroyed after TearDown. Each release answers the retain in keep, and the
    // base's own teardown comes last, after the nodes and glyph atlases.
    void TearDown() override
    {
        for (kite::Node* node : kept)
            node->release();
        kept.clear();
        pool.clear();
        // The labels' glyph atlases go with the cache's own reference.
        kite::FontAtlasCache::purgeCachedData();
        NodeDrawingOf::TearDown();
    }
    // Holds a reference to the node until TearDown and makes it as large as the drawable, so that
    // its points and the image's pixels share one scale. A null node is passed through without
    // being stored, which leaves it to the caller's ASSERT_NE to report the failed creation.
    template <typename T>
    T* keep(T* node)
    {
        if (node) {
            node->retain();
            node->setContentSize(kite::Size(kWidth, kHeight));
            kept.push_back(node);
        }
        return node;
    }
    // Any lit pixel in the rectangle (x, y from the bottom left).
    static bool anyLit(const std::vector<unsigned char>& image, int x0, int y0, int x1, int y1)
    {
        // The upper bounds are left out: 0 to 30 covers columns 0 ... 29. An empty rectangle gives
        // false.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (lit(at(image, x, y)))
                    return true;
        return false;
    }

    // The power layer with an instrument, its trigger level at dbm, drawn
    // once; and a touch begun 4 points inside its level bubble.
    PowerUIAndTouchLayer* powerLayerWithLevel(float dbm)
    {
        auto* layer = keep(PowerUIAndTouchLayer::create(*state, nullptr));
        if (!layer)
            return nullptr;
        // The level and time scale are set before the update and the draw, which must both have
        // run before touchOnLevelBubble reads where the bubble is.
        state->deviceConnected = true;
        state->powerSettings.analogLevel = dbm;
        state->hardware.powerTimeScales = {0.001f};
        layer->update(0.1f);
        layer->draw(renderer.get(), kite::Mat4::IDENTITY, 0);
        return layer;
    }
    // The caller owns the returned touch and must release it. The result of onTouchBegan is not
    // looked at here; the tests check the gesture's mode instead, which tells whether the bubble
    // was hit.
    static kite::Touch* touchOnLevelBubble(PowerUIAndTouchLayer* layer)
    {
        auto* touch = new kite::Touch;
        const kite::Vec2 bubble = layer->triggerBubble()->getBoundingBox().origin + kite::Vec2(4, 4);
        touch->setTouchInfo(0, bubble.x, bubble.y);
        layer->onTouchBegan(touch, nullptr);
        return touch;
    }

    // The box has to be in the drawable's coordinates. Its edges are cut to whole pixels, so a box
    // from 10.6 to 42.3 searches columns 10 ... 41.
    static bool anyLitIn(const std::vector<unsigned char>& image, const kite::Rect& box)
    {
        return anyLit(image, static_cast<int>(box.getMinX()), static_cast<int>(box.getMinY()),
                      static_cast<int>(box.getMaxX()), static_cast<int>(box.getMaxY()));
    }

    // GoogleTest builds a new fixture for each test, so every test starts from a fresh state and
    // none has to put settings back.
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    kite::FileUtils* files = kite::FileUtils::getInstance();
    kite::test::KeptSearchPaths keptPaths;
    // Nodes on which keep took a reference, one release owed for each entry.
    std::vector<kite::Node*> kept;
};

TEST_F(OverlayScreenshotTest, WaterfallThresholdsWhileTheLowerOneIsDragged)
{
    auto* layer = keep(WaterfallThresholdAndTouchLayer::create(*state, nullptr));
    ASSERT_NE(layer, nullptr);
    layer->setShows24GHzBand(true);
    // This first draw gives the markers their positions, which the touch below is aimed at.
    layer->draw(renderer.get(), kite::Mat4::IDENTITY, 0);
    // Without a window view, touch locations are the layer's points.
    auto* touch = new kite::Touch;
    touch->setTouchInfo(0, layer->lowerMarker()->getPositionX() - 8, layer->lowerMarker()->getPositionY());
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    EXPECT_EQ(layer->dragMode(), WaterfallDragMode::LowerMarker);
    layer->update(0.1f);
    const std::vector<unsigned char> image = drawFrame({layer});
    // The touch is cancelled after the frame was drawn, so the picture shows the drag still under
    // way.
    layer->onTouchCancelled(touch, nullptr);
    touch->release();
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("waterfall_thresholds", image.data(), kWidth, kHeight);
    EXPECT_TRUE(anyLit(image, kWidth - 30, 0, kWidth, kHeight)) << "markers and colour bar at the right edge";
    // 5/80 of 200 is 12.5, inside rows 10 ... 15. The columns are far from the markers at the
    // right edge, so these cannot stand in for the line.
    EXPECT_TRUE(anyLit(image, 0, 10, 60, 16)) << "the lower threshold line at 5/80 of the height";
}

// In watts the markers read picowatts and microwatts, not "0 W": the
// prefix glyphs (the Greek mu included) are in the font.
TEST_F(OverlayScreenshotTest, WaterfallThresholdsInWatts)
{
    auto* layer = keep(WaterfallThresholdAndTouchLayer::create(*state, nullptr));
    ASSERT_NE(layer, nullptr);
    // Units and the upper threshold are set before the first draw. The lower threshold keeps the
    // value a new state has.
    state->commonSettings.units = PowerUnits::watts;
    state->spectrumSettings.waterfallHighDbm = -25.0f;
    layer->setShows24GHzBand(true);
    layer->draw(renderer.get(), kite::Mat4::IDENTITY, 0);
    auto* touch = new kite::Touch;
    touch->setTouchInfo(0, layer->lowerMarker()->getPositionX() - 8, layer->lowerMarker()->getPositionY());
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    layer->update(0.1f);
    const std::vector<unsigned char> image = drawFrame({layer});
    layer->onTouchCancelled(touch, nullptr);
    touch->release();
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("waterfall_thresholds_watts", image.data(), kWidth, kHeight);
    // 3.16 pW is -85 dBm: 10^(-8.5) mW = 3.16e-9 mW.
    EXPECT_EQ(layer->lowerLabel()->getString(), "3.16 pW");
    // -25 dBm is 10^(-2.5) mW, or 3.16 microwatts. The expected prefix is the Greek letter mu,
    // U+03BC; the separate micro sign U+00B5 looks alike but would not compare equal.
    EXPECT_EQ(layer->upperLabel()->getString(), "3.16 \u03BCW");
    EXPECT_TRUE(anyLitIn(image, layer->lowerLabel()->getBoundingBox())) << "the lower label's text";
}

TEST_F(OverlayScreenshotTest, PowerMarkersAndReadOut)
{
    auto* layer = keep(PowerUIAndTouchLayer::create(*state, nullptr));
    ASSERT_NE(layer, nullptr);
    state->deviceConnected = true;
    // The first slot holds 17, the index of the one measurement given a number below. The others,
    // index 0 included, are filled with NaN.
    state->powerSettings.measurementSlots = {17, 0, 255, 255, 255, 255};
    state->powerMeasurements.fill(std::nanf(""));
    state->powerMeasurements[17] = -12.5f;
    state->powerSettings.analogLevel = -20.0f;
    state->hardware.powerTimeScales = {0.001f};
    state->referenceChannel.settings.visible = 1;
    state->referenceChannel.settings.offset = 20.0f;
    layer->update(0.1f);
    const std::vector<unsigned char> image = drawFrame({layer});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("power_ui_layer", image.data(), kWidth, kHeight);
    EXPECT_TRUE(anyLit(image, 0, 0, 30, 20)) << "the live ground marker at the bottom left";
    // 200 points for 40 dB make 5 points per dB, so an offset of 20 dB lifts the reference marker
    // by 100.
    EXPECT_TRUE(anyLit(image, 0, 100, 30, 120)) << "the reference one half way up";
    EXPECT_TRUE(anyLit(image, kWidth - 20, 90, kWidth, 110)) << "the trigger bubble at -20 dBm";
    EXPECT_TRUE(anyLit(image, kWidth / 2 - 8, kHeight - 12, kWidth / 2 + 8, kHeight)) << "the position icon";
}

TEST_F(OverlayScreenshotTest, TriggerLevelAndPositionDrags)
{
    PowerUIAndTouchLayer* layer = powerLayerWithLevel(-20.0f);
    ASSERT_NE(layer, nullptr);
    auto* touch = touchOnLevelBubble(layer);
    ASSERT_EQ(layer->gesture().mode(), PowerDragMode::TriggerLevel);
    // The move is taken from where the touch began, so the 4 points by which it lies inside the
    // bubble do not enter the new level.
    const kite::Vec2 start = touch->getLocationInView();
    touch->setTouchInfo(0, start.x, start.y + 40); // 8 dB up
    layer->onTouchMoved(touch, nullptr);
    std::vector<unsigned char> image = drawFrame({layer});
    kite::test::savePNG("power_trigger_level_drag", image.data(), kWidth, kHeight);
    EXPECT_EQ(layer->dragLevelLabel()->getString(), "-12.00dBm");
    // At 5 points per dB above -40 dBm, -12 dBm lies at 28 x 5 = 140, and the search takes rows
    // 139 and 140. The columns at the left keep clear of the bubble at the right edge.
    EXPECT_TRUE(anyLit(image, 0, 139, 40, 141)) << "the dragged level's line at -12 dBm";
    layer->onTouchEnded(touch, nullptr);
    EXPECT_FLOAT_EQ(state->powerSettings.analogLevel, -12.0f);

    // The same touch is used again, now starting away from the bubble, and this begins a drag of
    // the trigger's position instead of its level.
    touch->setTouchInfo(0, 100, 60);
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    ASSERT_EQ(layer->gesture().mode(), PowerDragMode::TriggerPosition);
    touch->setTouchInfo(0, 60, 60);
    layer->onTouchMoved(touch, nullptr);
    // A quarter second gives half of the full opacity: 255 / 2 = 127.5, cut to 127.
    layer->update(0.25f);
    image = drawFrame({layer});
    kite::test::savePNG("power_trigger_position_drag", image.data(), kWidth, kHeight);
    EXPECT_EQ(layer->positionLabel()->getOpacity(), 127) << "half faded in after a quarter second";
    // The icon follows the finger's 40 points to the left, from the middle at 160 to 120.
    EXPECT_FLOAT_EQ(layer->dragPositionIcon()->getPositionX(), kWidth / 2.0f - 40.0f);
    layer->onTouchEnded(touch, nullptr);
    touch->release();
}

// The dragged level in watts under a picowatt, with its box.
TEST_F(OverlayScreenshotTest, TriggerLevelDragInWatts)
{
    state->commonSettings.units = PowerUnits::watts;
    // The range is set before the helper draws the layer, so that -100 dBm has its bubble half way
    // up.
    state->hardware.powerRange = {-120.0f, -80.0f};
    PowerUIAndTouchLayer* layer = powerLayerWithLevel(-100.0f);
    ASSERT_NE(layer, nullptr);
    auto* touch = touchOnLevelBubble(layer);
    ASSERT_EQ(layer->gesture().mode(), PowerDragMode::TriggerLevel);
    const std::vector<unsigned char> image = drawFrame({layer});
    layer->onTouchCancelled(touch, nullptr);
    touch->release();
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("power_trigger_level_drag_watts", image.data(), kWidth, kHeight);
    // The touch has not moved, so the label shows the level as set: -100 dBm is 1e-10 mW, or 100
    // fW.
    EXPECT_EQ(layer->dragLevelLabel()->getString(), "100 fW");
    EXPECT_TRUE(anyLitIn(image, layer->dragLevelLabel()->getBoundingBox())) << "the label's text";
}

TEST_F(OverlayScreenshotTest, ChannelGuideButtonsThenAHighlightedChannel)
{
    auto* guide = keep(ChannelGuideLayer::create(*state, nullptr));
    ASSERT_NE(guide, nullptr);
    state->spectrumSettings.channelGuideExpanded = 1;
    // The buttons tapped further down are read from the guide after this draw.
    guide->draw(renderer.get(), kite::Mat4::IDENTITY, 0);
    std::vector<unsigned char> image = drawFrame({guide});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("channel_guide_buttons", image.data(), kWidth, kHeight);
    EXPECT_TRUE(anyLit(image, 10, kHeight - 35, 60, kHeight - 10)) << "channel 1's button in the top row";

    // Index 5 is channel 6. The drawable shows 3.2 points per MHz from 2400 MHz, so the channel's
    // lower edge, 27 MHz up, comes to 86.4; either of the two columns around it may carry the
    // line.
    guide->onButtonTapped(guide->channelButtons()[5]);
    guide->draw(renderer.get(), kite::Mat4::IDENTITY, 0);
    image = drawFrame({guide});
    kite::test::savePNG("channel_guide_highlight", image.data(), kWidth, kHeight);
    // Channel 6 spans 2427 ... 2447 MHz: x 86.4 ... 150.4; white edges there.
    EXPECT_TRUE(lit(at(image, 86, 20)) || lit(at(image, 87, 20)));
    // The columns searched end at 79, short of the highlighted channel's edge at 86.4, so that
    // edge cannot pass for the popover.
    EXPECT_TRUE(anyLit(image, 2, 80, 80, 120)) << "no room either side: the popover at the left edge";
}

TEST_F(OverlayScreenshotTest, SpectrumLegendsAndMeasurement)
{
    auto* overlay = keep(OverlayLayer::create(*state));
    auto* measure = keep(SpectrumMeasureLayer::create(*state));
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(measure, nullptr);
    overlay->setShows24GHzBand(true);
    state->amplitudeBottom = -100.0f;
    state->amplitudeTop = -20.0f;
    SiteEvaluationTarget& target = state->siteEvaluationTarget;
    target.selector = 0;
    target.bssid = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    // The name is copied without a closing zero, so the length has to match the six letters of the
    // text.
    target.ssidLength = 6;
    std::memcpy(target.ssid.data(), "Office", 6);
    overlay->update(1.0f);
    overlay->draw(renderer.get(), kite::Mat4::IDENTITY, 0);
    const std::vector<unsigned char> image = drawFrame({overlay, measure});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("spectrum_legends", image.data(), kWidth, kHeight);
    EXPECT_TRUE(anyLit(image, 4, 2, 40, 14)) << "2.4 GHz at the bottom left";
    EXPECT_TRUE(anyLit(image, kWidth - 120, kHeight - 30, kWidth - 68, kHeight - 14))
        << "line 1 ends 68 points from the right";
    // The box ends at 320 - 68 = 252, so columns 254 ... 257 must stay dark. Together with the
    // check before it, this pins the right edge of the text to within a few pixels.
    EXPECT_FALSE(anyLit(image, kWidth - 66, kHeight - 30, kWidth - 62, kHeight - 14)) << "right of the box";
}

TEST_F(OverlayScreenshotTest, ScalingPopoverSteps)
{
    auto* popover = keep(ScalingPopoverLayer::create(*state));
    ASSERT_NE(popover, nullptr);
    popover->setTimeText("T: 100 ms");
    popover->setAmplitudeText("A: 2 dBm");
    popover->show();
    // Seven frames are drawn and dropped, and the eighth is checked, so the picture shows the
    // popover some frames after show.
    for (int i = 0; i < 7; ++i)
        drawFrame({popover});
    const std::vector<unsigned char> image = drawFrame({popover});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("scaling_popover", image.data(), kWidth, kHeight);
    EXPECT_TRUE(lit(at(image, kWidth / 2, kHeight / 2))) << "the magnifier in the middle";
}

} // namespace
