#include "../../../../engine/2d/DrawingStage.h"
#include "../../../../support/KeptSearchPaths.h"

#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/waterfall/WaterfallLayer.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

using kite::test::DrawingStage;

// The layer reads the application's one state; each test starts from an
// empty 2.4 GHz history and leaves it empty.
class WaterfallLayerTest : public DrawingStage {
protected:
    WaterfallLayerTest()
    {
        resetBand();
        state.playPosition = 1'000'000;
        state.windowStart = 0;
        state.displaySpanMs = 60'000;
        state.hardware.bandPoints[slotIndex(BandSlot::Ghz2p4)] = 255;
        state.cursors.cursorsOn = 0;
        layer = WaterfallLayer::create();
        layer->retain();
        layer->setShowsSubGHzBand(false);
        layer->setShows5GHzBand(false);
        layer->setShows6EBand(false);
    }
    ~WaterfallLayerTest() override
    {
        layer->release();
        resetBand();
        state.cursors = cursorsBefore;
        state.spectrumSettings = spectrumBefore;
    }
    void resetBand()
    {
        band().sweeps.clear();
        band().waterfallDirty = false;
    }
    SpectrumBandData& band() { return state.bands[slotIndex(BandSlot::Ghz2p4)]; }
    // Sweeps every 100 ms for a minute, the strongest at point 100 and
    // rising with time, on a layer 500 points tall, with the cursors on
    // and the given icon counts of the time and the vertical cursors.
    void showPeakIcons(uint8_t timeIcons, uint8_t verticalIcons)
    {
        kite::FileUtils* files = kite::FileUtils::getInstance();
        std::optional<kite::test::KeptSearchPaths> kept{std::in_place};
        files->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
        layer->setContentSize(kite::Size(256, 500));
        for (int64_t i = 0; i < 600; ++i) {
            std::vector<float> levels(256, -90.0f);
            levels[100] = -60.0f + 0.01f * static_cast<float>(i);
            band().appendSweep(levels, 940'000 + 100 * i);
        }
        band().waterfallDirty = true;
        state.cursors.cursorsOn = 1;
        state.cursors.positions = {100.5f / 256.0f, 0.9f, 0, 0, 1.0f, 0.5f, 0, 0, 0, 0};
        state.spectrumSettings.peakCounts[5] = timeIcons;
        state.spectrumSettings.peakCounts[6] = verticalIcons;
        layer->update(0.0f);
    }
    kite::Texture2D* texture(int64_t t) const { return layer->textureSprites().at(t)->getTexture(); }

    AppState& state = *AppState::getInstance();
    const CursorSettings cursorsBefore = state.cursors;
    const SpectrumSettings spectrumBefore = state.spectrumSettings;
    WaterfallLayer* layer = nullptr;
};

TEST_F(WaterfallLayerTest, RebuildsTheFlaggedBandIntoItsNewestTexturesAndLaysTheStripsOut)
{
    ASSERT_NE(layer, nullptr);
    const int64_t textures = layer->textureSprites().size();
    ASSERT_GE(textures, 1);
    EXPECT_TRUE(layer->getShows24GHzBand());
    EXPECT_FALSE(layer->getShows6EBand());

    for (int64_t t = 940'000; t < 1'000'000; t += 100)
        band().appendSweep(std::vector<float>(256, -50.0f), t);
    band().waterfallDirty = true;
    calls().clear();
    layer->update(0.0f);
    EXPECT_FALSE(band().waterfallDirty);
    EXPECT_GE(calls().count("updateSubData"), 1u);

    // 600 window pixels for 60 s give 200 ms rows, 300 to the layer's
    // height; the full window shows the 299 from the first a period inside
    // it, in the first texture's strip, which the next update places from
    // the layer's top down, mirrored.
    ASSERT_EQ(layer->rowPeriodMs(), 200);
    EXPECT_FLOAT_EQ(texture(0)->getMaxS(), 256.0f / 1024.0f);
    EXPECT_FLOAT_EQ(texture(0)->getMaxT(), 299.0f / static_cast<float>(texture(0)->getPixelsHigh()));
    for (int64_t t = 1; t < textures; ++t)
        EXPECT_EQ(texture(t)->getMaxT(), 0.0f) << "texture " << t;
    layer->update(0.0f);
    kite::Sprite* first = layer->textureSprites().at(0);
    const kite::Size size = layer->getContentSize();
    EXPECT_FLOAT_EQ(first->getAnchorPoint().y, 1.0f - texture(0)->getMaxT());
    EXPECT_FLOAT_EQ(first->getPositionY(), size.height);
    EXPECT_FLOAT_EQ(first->getScaleX(), size.width / 256.0f);
    EXPECT_FLOAT_EQ(first->getScaleY(), -size.height / 300.0f);

    band().sweeps.clear();
    band().waterfallDirty = true;
    layer->update(0.0f);
    EXPECT_EQ(texture(0)->getMaxS(), 0.0f) << "an empty history shows nothing";
    EXPECT_EQ(texture(0)->getMaxT(), 0.0f);
}

TEST_F(WaterfallLayerTest, ClipsItsChildrenToItsRectangle)
{
    layer->setPosition(10, 20);
    layer->setContentSize(kite::Size(300, 200));
    layer->visit(&renderer, kite::Mat4::IDENTITY, 0);
    render();
    const auto scissors = calls().only({"setScissorRect"});
    ASSERT_FALSE(scissors.empty());
    EXPECT_EQ(scissors.front().compare(0, 16, "setScissorRect 1"), 0) << "the sprites draw clipped";
    EXPECT_FALSE(renderer.getScissorTest()) << "the end command switches the clip off";
    // The view sets the rectangle in the director's renderer.
    EXPECT_EQ(kite::Director::getInstance()->getOpenGLView()->getScissorRect(), kite::Rect(10, 20, 300, 200));
}

TEST_F(WaterfallLayerTest, PeakIconsMarkTheStrongestSignalsAlongTheCursors)
{
    showPeakIcons(3, 0);

    // 200 ms rows: the upper time cursor's row holds the newest sweep, the
    // lower one's two sweeps of 30 s back, each peaking at point 100.
    ASSERT_EQ(layer->peakIcons().size(), 3);
    const float heights[] = {500.0f, 250.0f, 250.0f};
    for (int64_t i = 0; i < 3; ++i) {
        kite::Sprite* icon = layer->peakIcons().at(i);
        EXPECT_EQ(icon->getParent(), layer);
        EXPECT_EQ(icon->getOpacity(), 255);
        EXPECT_EQ(icon->getContentSize(), kite::Size(24, 32));
        EXPECT_EQ(icon->getScale(), 0.5f);
        EXPECT_EQ(icon->getAnchorPoint(), kite::Vec2(0.5f, 0.0f)) << "its bottom centre on the peak";
        EXPECT_FLOAT_EQ(icon->getPositionX(), 100.5f);
        EXPECT_FLOAT_EQ(icon->getPositionY(), heights[i]);
        EXPECT_NE(icon->getColor(), kite::Color3B(255, 255, 255)) << "tinted with the waterfall colour of its level";
    }

    state.cursors.cursorsOn = 0;
    layer->update(0.0f);
    ASSERT_EQ(layer->peakIcons().size(), 3) << "hidden cursors keep the icons";
    for (kite::Sprite* icon : layer->peakIcons())
        EXPECT_EQ(icon->getOpacity(), 0);
}

// The live window moving on a pass at a time: the vertical cursor's icons
// sit at their sweeps' times, so they move down with it, but on whole
// device pixels and all at the same pass, a pixel's time apart, rather than
// a fraction of a pixel every pass (a frame each pass while cursors show).
TEST_F(WaterfallLayerTest, VerticalCursorIconsStepAWholePixelTogether)
{
    showPeakIcons(0, 3);
    ASSERT_EQ(layer->peakIcons().size(), 3);

    const kite::GLView* view = kite::Director::getInstance()->getOpenGLView();
    const float pixels = view->getPixelFactor() * view->getScaleY();
    // 60 s over 500 points: a device pixel's time.
    const double pixelMs = 60'000.0 / (500.0 * pixels);
    const auto ys = [this] {
        std::vector<float> at;
        for (kite::Sprite* icon : layer->peakIcons())
            at.push_back(icon->getPositionY());
        return at;
    };
    std::vector<float> before = ys();
    int moves = 0;
    constexpr int passes = 300;
    for (int pass = 0; pass < passes; ++pass) {
        state.playPosition = state.playPosition + 16;
        layer->update(0.0f);
        const std::vector<float> now = ys();
        for (float y : now)
            EXPECT_FLOAT_EQ(y * pixels, std::round(y * pixels)) << "pass " << pass;
        if (now != before) {
            ++moves;
            for (size_t i = 1; i < now.size(); ++i)
                EXPECT_FLOAT_EQ(now[i] - before[i], now[0] - before[0]) << "all together, pass " << pass;
        }
        before = now;
    }
    EXPECT_GT(moves, 0) << "the icons follow the window";
    EXPECT_LE(moves, static_cast<int>(passes * 16 / pixelMs) + 1);
}

} // namespace
