#include "../../../../../engine/2d/metal/NodeDrawing.h"
#include "DemoFeed.h"

#include "base/Configuration.h"
#include "state/AppState.h"
#include "ui/views/power/PowerLayer.h"
#include "ui/views/spectrum/RssiLayer.h"
#include "ui/views/waterfall/WaterfallLayer.h"

#include <algorithm>

namespace {

// The program's Metal environment is registered once, by its other file.

using kite::test::NodeDrawingOf;

// The views drawn on the GPU from what the demo of model 0 (a Sondu on its
// 2.4 GHz Wi-Fi recording) put into the application's one state, as the
// program shows it; each test puts the state's settings back and empties
// its traces.
class DemoScreenshotTest : public NodeDrawingOf<512, 256> {
protected:
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        // No window view here sets the clip rectangle the layers switch on.
        renderer->setScissorRect(0, 0, kWidth, kHeight);
        feed = std::make_unique<DemoFeed>(0);
    }
    void TearDown() override
    {
        feed.reset();
        NodeDrawingOf::TearDown();
    }

    // The given time of the program running on the demo, with a frame of
    // the view each tick.
    void play(int64_t milliseconds, kite::Node* view)
    {
        feed->play(milliseconds, [view] { view->update(0.05f); });
    }

    // Pixels that are not the black background.
    static size_t litPixels(const std::vector<unsigned char>& image)
    {
        size_t lit = 0;
        for (size_t i = 0; i + 3 < image.size(); i += 4)
            lit += (image[i] | image[i + 1] | image[i + 2]) != 0 ? 1 : 0;
        return lit;
    }

    AppState& state = *AppState::getInstance();
    std::unique_ptr<DemoFeed> feed;
};

TEST_F(DemoScreenshotTest, SpectrumOfTheWifiRecording)
{
    // Raw and max hold with their peak markers over the heat map.
    state.spectrumSettings.traceWave = {TraceWave::raw, TraceWave::maxHold, TraceWave::heatMap};
    RssiLayer* layer = RssiLayer::create(state);
    ASSERT_NE(layer, nullptr);
    layer->setShowsSubGHzBand(false);
    layer->setShows5GHzBand(false);
    layer->setShows6EBand(false);
    layer->setContentSize(kite::Size(kWidth, kHeight));
    // The program draws every frame; the first draw takes in the chosen
    // traces, which the frames' updates then compute, heat map included.
    layer->redrawTraces();
    play(10'000, layer);
    const SpectrumBandData& band = state.bands[slotIndex(BandSlot::Ghz2p4)];
    ASSERT_GT(band.sweeps.size(), 10u) << "the recording fed sweeps";
    const std::vector<unsigned char> image = drawFrame({layer});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("demo_spectrum_wifi", image.data(), kWidth, kHeight);
    EXPECT_EQ(layer->peakMarkers().size(), 10u) << "five markers for each of the two traces";
    EXPECT_GT(litPixels(image), static_cast<size_t>(kWidth * kHeight / 20)) << "traces and heat map drawn";
}

TEST_F(DemoScreenshotTest, WaterfallAfterThirtySeconds)
{
    kite::Configuration::getInstance()->setValue("max_texture_size", kite::Value(2048));
    state.cursors.cursorsOn = 1;
    state.cursors.positions = {0.3f, 0.7f, 0, 0, 0.9f, 0.6f, 0, 0, 0, 0};
    WaterfallLayer* layer = WaterfallLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->setShowsSubGHzBand(false);
    layer->setShows5GHzBand(false);
    layer->setShows6EBand(false);
    layer->setContentSize(kite::Size(kWidth, kHeight));
    play(30'000, layer);
    const std::vector<unsigned char> image = drawFrame({layer});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("demo_waterfall_30s", image.data(), kWidth, kHeight);
    EXPECT_GT(litPixels(image), static_cast<size_t>(kWidth * kHeight / 4)) << "half the 60 s window is painted";
    EXPECT_GT(layer->peakIcons().size(), 0) << "the cursors' peaks are marked";
}

TEST_F(DemoScreenshotTest, PowerViewOfModel0)
{
    state.commonSettings.displayMode = DisplayMode::power;
    PowerLayer* layer = PowerLayer::create();
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(kite::Size(kWidth, kHeight));
    play(5'000, layer);
    ASSERT_FALSE(state.liveChannel.processedHistory.empty() && state.liveChannel.processedRollingHistory.empty())
        << "the recording fed power traces";
    const std::vector<unsigned char> image = drawFrame({layer});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    kite::test::savePNG("demo_power_model0", image.data(), kWidth, kHeight);
    EXPECT_GT(litPixels(image), static_cast<size_t>(kWidth)) << "a trace across the plot";
}

} // namespace
