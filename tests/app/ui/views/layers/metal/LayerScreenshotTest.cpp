/*
 * Draws the waterfall and power layers on the GPU into a small drawable and checks chosen pixels
 * of the frame, saving the pictures as PNGs. A test fills the application's shared state with
 * made-up sweeps or a trace, lets the layer update from it and then reads back the drawn frame.
 * The order matters: data first, then the updates, then the frame. One test compares two
 * waterfalls over the same sweeps byte for byte, to show that growing textures leave the picture
 * unchanged.
 */
#include "../../../../../engine/2d/metal/NodeDrawing.h"
#include "../../../../../support/KeptSearchPaths.h"
#include "../../../../../support/SavePNG.h"

#include "2d/Sprite.h"
#include "base/Configuration.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/power/PowerLayer.h"
#include "ui/views/waterfall/WaterfallLayer.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new kite::test::MetalEnvironment);

using kite::test::NodeDrawing;
using kite::test::Pixel;

// The views drawn on the GPU into the small drawable from the application's
// one state, which each test empties again.
class LayerScreenshotTest : public NodeDrawing {
protected:
    void SetUp() override
    {
        NodeDrawing::SetUp();
        files->addSearchPath(std::string(KITE_SOURCE_DIR) + "/res");
        // No window view here sets the clip rectangle the layers switch on.
        renderer->setScissorRect(0, 0, kSide, kSide);
    }
    // The state is one object for the whole process, so sweeps or traces left in it would show up
    // in the next test's picture. The view times and band points stay as set; the waterfall tests
    // set their own before drawing.
    void TearDown() override
    {
        state.bands[slotIndex(BandSlot::Ghz2p4)].sweeps.clear();
        state.liveChannel.clearLists();
        state.liveChannel.dirty = false;
        NodeDrawing::TearDown();
    }

    AppState& state = *AppState::getInstance();
    kite::FileUtils* files = kite::FileUtils::getInstance();
    kite::test::KeptSearchPaths keptPaths;
};

TEST_F(LayerScreenshotTest, WaterfallOfThirtySecondsOfSweeps)
{
    kite::Configuration::getInstance()->setValue("max_texture_size", kite::Value(2048));
    WaterfallLayer* layer = WaterfallLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->setShowsSubGHzBand(false);
    layer->setShows5GHzBand(false);
    layer->setShows6EBand(false);
    layer->setContentSize(kite::Size(kSide, kSide));
    // With a span of 60'000 ms the window reaches back to 940'000, so sweeps starting at 970'000
    // fill its newer half and leave the older half empty.
    state.playPosition = 1'000'000;
    state.windowStart = 0;
    state.displaySpanMs = 60'000;
    state.hardware.bandPoints[slotIndex(BandSlot::Ghz2p4)] = 255;
    SpectrumBandData& band = state.bands[slotIndex(BandSlot::Ghz2p4)];
    // A carrier drifting across the band for the newest 30 s, over noise.
    for (int64_t t = 970'000; t < 1'000'000; t += 100) {
        std::vector<float> levels(256, -84.0f);
        // The centre moves from point 0 at 970'000 ms through 127 at 985'000 to 254 at 999'900,
        // the last sweep. Levels fall by 0.5 dB for each point away from it, so 100 points off the
        // carrier reads -90 dBm.
        const auto centre = static_cast<size_t>((t - 970'000) * 255 / 30'000);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = -40.0f - 0.5f * std::fabs(static_cast<float>(i) - static_cast<float>(centre));
        band.appendSweep(levels, t);
    }
    band.waterfallDirty = true;
    layer->update(0.0f);
    layer->update(0.0f);
    const std::vector<unsigned char> image = drawFrame({layer});
    ASSERT_EQ(image.size(), static_cast<size_t>(kSide * kSide * 4));
    kite::test::savePNG("waterfall_layer", image.data(), kSide, kSide);
    EXPECT_EQ(at(image, kSide / 2, 4), (Pixel{0, 0, 0, 255})) << "older than the sweeps: empty";
    // The last sweep has its centre at point 254 of 255, so the strongest level of the newest rows
    // lies near the top right corner.
    const Pixel top = at(image, kSide - 2, kSide - 2);
    EXPECT_NE(top, (Pixel{0, 0, 0, 255})) << "the newest sweeps carry the carrier at the right";
}

// A waterfall whose textures grow as rows arrive draws, at every step of a
// run, what one made at full height draws: 320 rows over textures of 200,
// the first growing 64 -> 128 -> 200 and the second 64 -> 128.
TEST_F(LayerScreenshotTest, GrownWaterfallDrawsAsOneOfFullHeight)
{
    kite::Configuration* configuration = kite::Configuration::getInstance();
    // Kept to be put back at the end, since the configuration outlives this test and a limit of
    // 200 rows would reach later waterfalls.
    const kite::Value configured = configuration->getValue("max_texture_size", kite::Value(0));
    configuration->setValue("max_texture_size", kite::Value(200));
    WaterfallLayer* grown = WaterfallLayer::create();
    WaterfallLayer* full = WaterfallLayer::create();
    ASSERT_NE(grown, nullptr);
    ASSERT_NE(full, nullptr);
    const std::vector<uint32_t> empty(200 * 1024, 0u);
    // The full layer's textures are made 200 rows high and clear beforehand. The sprite's
    // rectangle is set as well, because reinitialising a texture does not tell the sprite that
    // shows it.
    for (kite::Sprite* sprite : full->textureSprites()) {
        ASSERT_TRUE(sprite->getTexture()->initWithData(
            empty.data(), static_cast<ssize_t>(empty.size() * 4), kite::backend::PixelFormat::RGBA8888,
            kite::backend::PixelFormat::RGBA8888, 1024, 200, kite::Size(1024, 200)));
        sprite->setTextureRect(kite::Rect(0, 0, 1024, 200));
    }
    for (WaterfallLayer* layer : {grown, full}) {
        layer->setShowsSubGHzBand(false);
        layer->setShows5GHzBand(false);
        layer->setShows6EBand(false);
        // 640 points tall make 320 rows of a 60 s window, drawn a tenth high.
        layer->setContentSize(kite::Size(kSide, 640));
        // Anchored at its bottom left, the layer shrinks towards the origin: 640 points at a tenth
        // are 64 on screen.
        layer->setAnchorPoint(kite::Vec2(0.0f, 0.0f));
        layer->setScaleY(0.1f);
    }
    state.windowStart = 0;
    state.displaySpanMs = 60'000;
    state.hardware.bandPoints[slotIndex(BandSlot::Ghz2p4)] = 255;
    SpectrumBandData& band = state.bands[slotIndex(BandSlot::Ghz2p4)];
    for (int64_t t = 0; t < 60'000; t += 100) {
        std::vector<float> levels(256, -84.0f);
        // The carrier drifts 7 points a second and wraps once: at 36'600 ms it is back at point 0,
        // and the last sweep has it at 163.
        const auto centre = static_cast<size_t>((t * 7 / 1000) % 256);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = -40.0f - 0.5f * std::fabs(static_cast<float>(i) - static_cast<float>(centre));
        band.appendSweep(levels, t);
    }
    const auto heights = [](WaterfallLayer* layer) {
        std::vector<int> rows;
        for (kite::Sprite* sprite : layer->textureSprites())
            rows.push_back(sprite->getTexture()->getPixelsHigh());
        return rows;
    };
    // A row covers 60'000 / 320 = 187.5 ms, so these positions stand at about 26, 64, 128, 197,
    // 256 and 320 rows. They fall on or near the heights at which the first texture grows, then go
    // on into the second.
    for (const int64_t play : {5'000, 12'000, 24'000, 37'000, 48'000, 60'000}) {
        state.playPosition = play;
        std::vector<std::vector<unsigned char>> images;
        for (WaterfallLayer* layer : {grown, full}) {
            // Both layers read the same band, so the flag is set again for each one; the second
            // must not depend on what the first layer's update left in it.
            band.waterfallDirty = true;
            layer->update(0.0f);
            layer->update(0.0f);
            images.push_back(drawFrame({layer}));
        }
        ASSERT_EQ(images[0].size(), static_cast<size_t>(kSide * kSide * 4));
        kite::test::savePNG("waterfall_grown_" + std::to_string(play), images[0].data(), kSide, kSide);
        kite::test::savePNG("waterfall_full_" + std::to_string(play), images[1].data(), kSide, kSide);
        EXPECT_EQ(images[0], images[1]) << "at " << play << " ms";
        // Two blank pictures would also be equal, so the newest rows must show some colour as
        // well.
        int coloured = 0;
        for (int x = 0; x < kSide; ++x)
            coloured += at(images[0], x, kSide - 2) != Pixel{0, 0, 0, 255};
        EXPECT_GT(coloured, 8) << "the newest rows are drawn at " << play << " ms";
    }
    // The first texture is full at 200 rows and the other 120 rows fit into 128 in the second. The
    // six that no row reached keep their starting 64.
    EXPECT_EQ(heights(grown), (std::vector<int>{200, 128, 64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(heights(full), std::vector<int>(8, 200));
    configuration->setValue("max_texture_size", configured);
}

TEST_F(LayerScreenshotTest, PowerViewOfATrace)
{
    PowerLayer* layer = PowerLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(kite::Size(kSide, kSide));
    state.hardware.powerTimeScales.clear();
    // The sine swings between -35 and -5 dBm, inside the plotted range, and runs through nearly
    // two periods in 200 samples.
    std::vector<float> trace(200);
    for (size_t i = 0; i < trace.size(); ++i)
        trace[i] = -20.0f + 15.0f * std::sin(static_cast<float>(i) * 0.06f);
    state.liveChannel.appendTrace(trace);
    layer->update(0.0f);
    const std::vector<unsigned char> image = drawFrame({layer});
    ASSERT_EQ(image.size(), static_cast<size_t>(kSide * kSide * 4));
    kite::test::savePNG("power_layer", image.data(), kSide, kSide);
    // The first sample, -20 dBm on the -40 ... 0 range, at half height.
    EXPECT_GT(at(image, 0, kSide / 2)[1] + at(image, 0, kSide / 2 - 1)[1], 100);
    // The trace's lowest level, -35 dBm, is an eighth of the way up the range, so the bottom rows
    // stay black.
    EXPECT_EQ(at(image, kSide / 2, 1), (Pixel{0, 0, 0, 255}));
}

} // namespace
