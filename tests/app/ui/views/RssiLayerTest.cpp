/*
 * Changes an AppState and checks what an RssiLayer makes of it: the order and colours of the trace
 * lines, the heat map sprites, the clipping and the peak markers. The fixture switches the other
 * bands off and gives the 2.4 GHz band flat traces at separate levels. Tests then call
 * redrawTraces(), and update() where heat map sprites matter, before reading the layer's nodes.
 * The clipping test instead visits the nodes and goes through the recorded backend calls.
 */
#include "ViewStage.h"

#include "../../../support/KeptSearchPaths.h"

#include "ui/views/spectrum/RssiLayer.h"

#include "2d/DrawNode.h"
#include "2d/Sprite.h"
#include "platform/FileUtils.h"
#include "state/AppState.h"

#include <memory>
#include <optional>

namespace kite::test {
namespace {

class RssiLayerTest : public ViewStage {
protected:
    RssiLayerTest()
    {
        // The axis spans 80 dB, which over the layer's height of 160 makes two points per dB; the
        // marker positions below rest on this.
        state->amplitudeBottom = -100.0f;
        state->amplitudeTop = -20.0f;
        SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz2p4)];
        for (size_t kind = 0; kind < SpectrumBandData::traceCount; ++kind)
            band.traces[kind].fill(-90.0f + 10.0f * static_cast<float>(kind));
        band.tracePointCount = 4;
        layer = RssiLayer::create(*state);
        layer->setContentSize(Size(300, 160));
        layer->setShowsSubGHzBand(false);
        layer->setShows5GHzBand(false);
        layer->setShows6EBand(false);
    }

    // The colours of the trace lines in the order they were drawn.
    std::vector<Color4B> drawnColours() const
    {
        // Runs of the same colour collapse to one entry, so a trace counts once however many
        // vertices it has. Two traces of equal colour drawn one after the other would merge.
        std::vector<Color4B> colours;
        const DrawNode::Primitives& lines = layer->traceNode()->getLines();
        for (int32_t i = 0; i < lines.count; ++i) {
            const Color4B& colour = lines.vertices[static_cast<size_t>(i)].colors;
            if (colours.empty() || colours.back() != colour)
                colours.push_back(colour);
        }
        return colours;
    }

    static Color4B colourOf(size_t settingsIndex)
    {
        // Taken from freshly made default settings, so it matches the layer only while a test
        // leaves the state's trace colours alone.
        const auto rgb = SpectrumSettings{}.traceColors[settingsIndex];
        return Color4B(rgb[0], rgb[1], rgb[2], 255);
    }

    // The layer is made from this object and follows later changes to it, which is how the tests
    // steer it.
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    RssiLayer* layer = nullptr;
};

TEST_F(RssiLayerTest, DrawsTheChosenTracesRawDecayMaxMinAverage)
{
    // Positions in the settings' colour list, where average comes before the two holds; the
    // drawing order differs.
    constexpr size_t raw = 0, decay = 1, average = 2, maxHold = 3, minHold = 4;
    struct Case {
        std::array<uint8_t, 3> slots;
        std::vector<size_t> order;
    };
    // The order of the slots does not set the order of drawing: 3, 4, 1 comes out as raw, max
    // hold, average. The last case chooses no line trace and must leave nothing drawn.
    const Case cases[] = {
        {{3, 4, 1}, {raw, maxHold, average}},
        {{5, 2, 3}, {decay, minHold, average}},
        {{4, 5, 2}, {decay, maxHold, minHold}},
        {{6, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        for (size_t slot = 0; slot < c.slots.size(); ++slot)
            state->spectrumSettings.traceWave[slot] = static_cast<TraceWave>(c.slots[slot]);
        layer->redrawTraces();
        std::vector<Color4B> expected;
        for (size_t index : c.order)
            expected.push_back(colourOf(index));
        EXPECT_EQ(drawnColours(), expected) << int(c.slots[0]) << int(c.slots[1]) << int(c.slots[2]);
    }
    EXPECT_FALSE(state->bands[slotIndex(BandSlot::Ghz2p4)].tracesNeedRedraw);
}

TEST_F(RssiLayerTest, HeatMapSpritesFollowTheHeatMapSlotAndHideWhileBlank)
{
    state->spectrumSettings.traceWave = {TraceWave::heatMap, TraceWave::none, TraceWave::none};
    layer->redrawTraces();
    layer->update(0.0f);
    layer->update(0.0f); // the sprites are placed before the frame's upload, so they show it a frame later
    for (size_t which = 0; which < 2; ++which) {
        Sprite* sprite = layer->heatMapSprite(which);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getParent(), layer);
        EXPECT_EQ(sprite->getOpacity(), 0) << "no grid yet: blanked and hidden";
    }
    state->spectrumSettings.traceWave = {TraceWave::raw, TraceWave::none, TraceWave::none};
    layer->redrawTraces();
    layer->update(0.0f);
    // Without a heat map slot the sprites are taken off the layer, but they still exist and can be
    // asked for.
    EXPECT_EQ(layer->heatMapSprite(0)->getParent(), nullptr);
    EXPECT_EQ(layer->heatMapSprite(1)->getParent(), nullptr);
    state->spectrumSettings.traceWave = {TraceWave::heatMap, TraceWave::heatMap, TraceWave::none};
    layer->redrawTraces();
    layer->update(0.0f);
    EXPECT_EQ(layer->heatMapSprite(1)->getParent(), layer);
    // A negative order puts the sprite behind the layer's other children at order 0 and above.
    EXPECT_EQ(layer->heatMapSprite(1)->getLocalZOrder(), -1);
}

TEST_F(RssiLayerTest, ChildrenDrawBetweenOneScissorPair)
{
    state->spectrumSettings.traceWave = {TraceWave::raw, TraceWave::decay, TraceWave::none};
    stage.scene->addChild(layer);
    DrawNode* after = DrawNode::create();
    after->drawLine({0, 0}, {10, 10}, Color4F(1, 1, 1, 1));
    stage.scene->addChild(after, 1);
    // Drops what was recorded during set-up, so only the calls from these visits are counted.
    calls().clear();
    layer->visit(&renderer, Mat4::IDENTITY, 0);
    after->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    std::vector<std::string> scissors;
    // Cuts each call after its on/off digit, so the rectangle's numbers do not enter the
    // comparison.
    for (const std::string& line : calls().only({"setScissorRect"}))
        scissors.push_back(line.substr(0, std::string("setScissorRect 1").size()));
    // At least one call that clips and one that ends the clipping; this also guards the back() and
    // pop_back() below.
    ASSERT_GE(scissors.size(), 2U);
    EXPECT_EQ(scissors.back(), "setScissorRect 0") << "the node after the layer draws unclipped";
    scissors.pop_back();
    for (const std::string& s : scissors)
        EXPECT_EQ(s, "setScissorRect 1");
    EXPECT_FALSE(renderer.getScissorTest());
}

TEST_F(RssiLayerTest, PeakMarkersShowThePeakIconTintedOnTheirPeaks)
{
    FileUtils* files = FileUtils::getInstance();
    std::optional<kite::test::KeptSearchPaths> kept{std::in_place};
    files->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz2p4)];
    for (auto& trace : band.traces)
        trace.fill(-90.0f);
    band.tracePointCount = 256;
    for (int32_t p = 0; p < 5; ++p)
        band.tracePeaks[0][static_cast<size_t>(p)] = {10 + 20 * p, -50.0f};
    // -21 is 79 dB above the bottom, at 158 points; an icon 16 points high standing there would
    // reach 174, past the plot's 160.
    band.tracePeaks[0][4].level = -21.0f; // its icon would stick out above the plot
    state->spectrumSettings.traceWave = {TraceWave::raw, TraceWave::none, TraceWave::none};
    layer->redrawTraces();
    kept.reset();

    const std::vector<Sprite*>& markers = layer->peakMarkers();
    ASSERT_EQ(markers.size(), 5u) << "the icon image is found, so every peak gets its marker";
    // 256 points have 255 gaps across the width of 300, so the peak at index 10 sits at about
    // 11.76.
    const float xStep = 300.0f / 255.0f;
    for (size_t m = 0; m < markers.size(); ++m) {
        const Sprite* marker = markers[m];
        EXPECT_EQ(marker->getParent(), layer);
        EXPECT_EQ(marker->getColor(), Color3B(63, 63, 213)) << "tinted with the raw trace's colour";
        EXPECT_EQ(marker->getContentSize(), Size(24, 32));
        EXPECT_NEAR(marker->getBoundingBox().size.width, 12.0f, 1e-4f) << "drawn at half size";
        EXPECT_NEAR(marker->getBoundingBox().size.height, 16.0f, 1e-4f);
        EXPECT_FLOAT_EQ(marker->getPositionX(), static_cast<float>(10 + 20 * m) * xStep);
    }
    // -50 dBm on the -100 ... -20 axis 160 points high.
    EXPECT_EQ(markers[0]->getAnchorPoint(), Vec2(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(markers[0]->getPositionY(), 100.0f);
    EXPECT_EQ(markers[4]->getAnchorPoint(), Vec2(0.5f, 1.0f)) << "hangs from the top edge instead";
    // The marker is held at the plot's edge, not at the peak's own 158 points.
    EXPECT_FLOAT_EQ(markers[4]->getPositionY(), 160.0f);

    // An index of -1 marks an empty peak. The band's data is edited directly, so the redraw flag
    // is set by hand.
    band.tracePeaks[0][1].index = -1;
    band.tracesNeedRedraw = true;
    layer->redrawTraces();
    EXPECT_EQ(layer->peakMarkers().size(), 4u) << "an empty peak is skipped and the pool shrinks";
}

TEST_F(RssiLayerTest, RedrawsWithoutPeaksMakeNoMarkerAndStillKnowTheIconsHeight)
{
    FileUtils* files = FileUtils::getInstance();
    std::optional<kite::test::KeptSearchPaths> kept{std::in_place};
    // With the icon's folder searched, the empty marker list below comes from the missing peaks
    // and not from a missing image.
    files->addSearchPath(std::string(SCOUT_RESOURCE_ROOT) + "/desktop/sd");
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz2p4)];
    band.tracePointCount = 256;
    for (auto& peaks : band.tracePeaks)
        for (auto& peak : peaks)
            peak.index = -1;
    state->spectrumSettings.traceWave = {TraceWave::raw, TraceWave::none, TraceWave::none};
    // Every child added to the layer takes the next order of arrival.
    Node* before = Node::create();
    layer->addChild(before);
    // Repeated so that a marker made by a later redraw would show in the order of arrival too.
    for (int redraw = 0; redraw < 10; ++redraw) {
        band.tracesNeedRedraw = true;
        layer->redrawTraces();
    }
    Node* after = Node::create();
    layer->addChild(after);
    EXPECT_EQ(after->getOrderOfArrival(), before->getOrderOfArrival() + 1) << "a marker was made and dropped";
    EXPECT_TRUE(layer->peakMarkers().empty());

    // A first peak near the top hangs from the top edge: the icon's height
    // is known without a marker to measure.
    band.tracePeaks[0][0] = {40, -21.0f};
    band.tracesNeedRedraw = true;
    layer->redrawTraces();
    // The search paths are needed only up to this redraw, which makes the first marker.
    kept.reset();
    ASSERT_EQ(layer->peakMarkers().size(), 1u);
    EXPECT_EQ(layer->peakMarkers()[0]->getAnchorPoint(), Vec2(0.5f, 1.0f));
}

} // namespace
} // namespace kite::test
