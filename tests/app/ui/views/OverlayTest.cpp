/*
 * Covers the axis labels at two levels: the plain functions that turn a range or a time span into
 * texts and positions, and OverlayLayer, which shows such labels as nodes. The function tests pass
 * a callback that tells how low and how high a label may sit. The layer tests set fields of
 * AppState, call frame(), which advances the fade with update() and brings the labels up to date
 * with draw(), and then read the nodes back.
 */
#include "../../records/PowerLevelTexts.h"
#include "ViewResources.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "state/AppState.h"
#include "ui/views/common/DisplayTimeSpans.h"
#include "ui/views/overlay/OverlayAxis.h"
#include "ui/views/overlay/OverlayLayer.h"

#include <cmath>
#include <memory>

namespace kite::test {
namespace {

// Limits so wide that they neither move nor hide a label.
const AxisLimitsOf openLimits = [](size_t) { return AxisLimits{-1e9f, 1e9f}; };

std::vector<std::string> texts(const std::vector<AxisLabel>& labels)
{
    std::vector<std::string> out;
    // A hidden label is put in brackets, so one list comparison checks both text and visibility.
    for (const AxisLabel& l : labels)
        out.push_back(l.shown ? l.text : "(" + l.text + ")");
    return out;
}

TEST(DisplayTimeSpansTest, LookupAndSteps)
{
    EXPECT_EQ(displayTimeSpanFor(10).seconds, 60);
    EXPECT_EQ(displayTimeSpanFor(100).divisions, 6);
    EXPECT_EQ(displayTimeSpanFor(120).divisions, 4);
    EXPECT_EQ(displayTimeSpanFor(99999).seconds, 10800);
    EXPECT_EQ(shorterDisplaySpan(100), 60);
    EXPECT_EQ(longerDisplaySpan(100), 120);
    EXPECT_EQ(shorterDisplaySpan(60), 60);
    EXPECT_EQ(longerDisplaySpan(10800), 10800);
    EXPECT_EQ(shorterDisplaySpan(7200), 3600);
}

TEST(OverlayAxisTest, AmplitudeLabelsEveryTenDecibels)
{
    // The bottom label would sit on the band-edge bar: it is held there and hidden.
    const AxisLimitsOf limits = [](size_t) { return AxisLimits{20.0f, 390.0f}; };
    // 80 dB over 400 points is 5 points per dB, so the labels lie 50 apart from 0 to 400. The
    // lowest is raised to 20 and hidden, the topmost lowered to 390 but still shown. The unit is
    // written on the two lowest and the topmost.
    const auto labels = amplitudeAxisLabels(-100.0f, -20.0f, 400.0f, 10.0, false, limits);
    EXPECT_EQ(texts(labels), (std::vector<std::string>{"(-100  dBm)", "-90  dBm", "-80 ", "-70 ", "-60 ", "-50 ",
                                                       "-40 ", "-30 ", "-20  dBm"}));
    EXPECT_FLOAT_EQ(labels[0].y, 20.0f);
    EXPECT_FLOAT_EQ(labels[1].y, 50.0f);
    EXPECT_FLOAT_EQ(labels[8].y, 390.0f) << "held below the top edge";

    const auto offGrid = amplitudeAxisLabels(-95.5f, -20.5f, 750.0f, 10.0, false, openLimits);
    // Labels fall on multiples of the step, not on the ends of the range: -90 to -30 are the seven
    // inside -95.5 to -20.5.
    ASSERT_EQ(offGrid.size(), 7u);
    EXPECT_EQ(offGrid.front().text, "-90  dBm");
    EXPECT_EQ(offGrid.back().text, "-30  dBm");
    EXPECT_FLOAT_EQ(offGrid[0].y, 55.0f) << "5.5 dB above the bottom at 10 points per dB";

    // A range of 0.1 dB gets no labels although -50 is itself a multiple of 10, and neither does a
    // range with NaN in it.
    EXPECT_TRUE(amplitudeAxisLabels(-50.0f, -49.9f, 400.0f, 10.0, false, openLimits).empty());
    EXPECT_TRUE(amplitudeAxisLabels(NAN, -20.0f, 400.0f, 10.0, false, openLimits).empty());
    EXPECT_EQ(amplitudeAxisLabels(-100.0f, -20.0f, 400.0f, 20.0, false, openLimits).size(), 5u);
    EXPECT_EQ(amplitudeAxisLabels(-30.0f, -20.0f, 400.0f, 10.0, true, openLimits)[0].text, "1.00 \xC2\xB5 W");
}

// In watts the axis reads every level with its prefix, down to -140 dBm
// (it read "0.00 n" under -110 dBm).
TEST(OverlayAxisTest, WattsLabelsKeepTheirDigitsAtEveryLevel)
{
    for (const PowerLevelTexts& level : powerLevelTexts)
        EXPECT_EQ(axisLevelText(level.dbm, 0, true), level.twoDecimals) << level.dbm << " dBm";
    const auto labels = amplitudeAxisLabels(-140.0f, -20.0f, 600.0f, 10.0, true, openLimits);
    ASSERT_EQ(labels.size(), 13u);
    // -140 dBm is 1e-14 mW or 1e-17 W, hence 10 atto; 20 dB higher is 1 femto.
    EXPECT_EQ(labels.front().text, "10.00 a W");
    EXPECT_EQ(labels[2].text, "1.00 f");
    EXPECT_EQ(labels.back().text, "10.00 \xC2\xB5 W");
}

TEST(OverlayAxisTest, TimeLabelsCountTheWindowDown)
{
    EXPECT_EQ(texts(timeAxisLabels(60'000, 600.0f, openLimits)),
              (std::vector<std::string>{"1m", "50s", "40s", "30s", "20s", "10s", "(0s)"}));
    // The texts agree with a step of 100000 / 6 = 16666 whole milliseconds and each multiple cut
    // to seconds: 6 x 16666 = 99996 reads 1m 39s, and 3 x 16666 = 49998 reads 49s, not 50s.
    EXPECT_EQ(texts(timeAxisLabels(100'000, 600.0f, openLimits)),
              (std::vector<std::string>{"1m 39s", "1m 23s", "1m 6s", "49s", "33s", "16s", "(0s)"}));
    // A span must be longer than one second to get labels.
    EXPECT_TRUE(timeAxisLabels(1000, 600.0f, openLimits).empty());
    EXPECT_EQ(timeAxisLabels(1001, 600.0f, openLimits).size(), 7u);
}

TEST(OverlayAxisTest, BandEdges)
{
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(bandEdgeTexts(SpectrumBand::Ghz2p4, SubGhzRegion::Usa), P("2.4 GHz", "2.5 GHz"));
    EXPECT_EQ(bandEdgeTexts(SpectrumBand::Ghz6, SubGhzRegion::Usa), P("5.925 GHz", "7.125 GHz"));
    EXPECT_EQ(bandEdgeTexts(SpectrumBand::SubGhz, SubGhzRegion::Band315MHz), P("299 MHz", "345 MHz"));
    EXPECT_EQ(bandEdgeTexts(SpectrumBand::SubGhz, static_cast<SubGhzRegion>(9)), P("902 MHz", "928 MHz"));
}

class OverlayLayerTest : public ViewLayerStage {
protected:
    OverlayLayerTest()
    {
        state->displayClass = 3;
        overlay = OverlayLayer::create(*state);
        // Fatal assertions cannot be used in a constructor, so a failed create() leaves a null
        // pointer that the tests check first.
        if (overlay) {
            overlay->setContentSize(Size(600, 400));
            stage.scene->addChild(overlay);
        }
    }
    void frame(float dt = 0.1f)
    {
        overlay->update(dt);
        overlay->draw(&renderer, Mat4::IDENTITY, 0);
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    OverlayLayer* overlay = nullptr;
};

TEST_F(OverlayLayerTest, ThePowerPlotShowsItsRangeAtTheRightEdge)
{
    ASSERT_NE(overlay, nullptr);
    overlay->setShowsBandEdgeLabels(false);
    frame();
    ASSERT_EQ(overlay->axisLabels().size(), 2u);
    EXPECT_EQ(overlay->axisLabels()[0]->getString(), "-40.00  dBm");
    EXPECT_EQ(overlay->axisLabels()[0]->getPosition(), Vec2(594, 2));
    EXPECT_EQ(overlay->axisLabels()[1]->getString(), "0.00  dBm");
    EXPECT_EQ(overlay->axisLabels()[1]->getPosition(), Vec2(594, 398));
    EXPECT_EQ(overlay->startLabel()->getOpacity(), 0);
    state->commonSettings.units = PowerUnits::watts;
    frame();
    // -40 dBm is 1e-4 mW, or 100 nW; a change of unit shows in the next frame.
    EXPECT_EQ(overlay->axisLabels()[0]->getString(), "100.00 n W");
}

TEST_F(OverlayLayerTest, TheSpectrumAxisFadesInAndIsDroppedOnceFadedOut)
{
    ASSERT_NE(overlay, nullptr);
    overlay->setShows24GHzBand(true);
    state->amplitudeBottom = -100.0f;
    state->amplitudeTop = -20.0f;
    frame(0.125f);
    // 0.125 s gives half, so a full fade takes 0.25 s. The opacities follow it: 0.5 x 255 is cut
    // to 127 for the label, while the bar stands at 70.
    EXPECT_FLOAT_EQ(overlay->legendFade(), 0.5f);
    EXPECT_EQ(overlay->startLabel()->getString(), "2.4 GHz");
    EXPECT_EQ(overlay->stopLabel()->getString(), "2.5 GHz");
    EXPECT_EQ(overlay->startLabel()->getPosition(), Vec2(4, 2));
    EXPECT_EQ(overlay->startBar()->getPosition(), Vec2(2, 2));
    EXPECT_EQ(overlay->startLabel()->getOpacity(), 127);
    EXPECT_EQ(overlay->startBar()->getOpacity(), 70);
    ASSERT_EQ(overlay->axisLabels().size(), 9u);
    EXPECT_EQ(overlay->axisLabels()[1]->getString(), "-90  dBm");
    frame(0.125f);
    EXPECT_EQ(overlay->axisLabels()[1]->getOpacity(), 255);

    // Two frames bring the fade down to 0 but keep the nodes; the frame after that starts with the
    // fade at 0 and drops them.
    state->commonSettings.axisLegends = 0;
    frame(0.125f);
    frame(0.125f);
    EXPECT_FLOAT_EQ(overlay->legendFade(), 0.0f);
    EXPECT_EQ(overlay->axisLabels().size(), 9u) << "faded, not yet dropped";
    frame();
    EXPECT_TRUE(overlay->axisLabels().empty());
    EXPECT_TRUE(overlay->axisBars().empty());
    EXPECT_EQ(overlay->startLabel()->getOpacity(), 0);

    state->commonSettings.axisLegends = 1;
    frame();
    EXPECT_EQ(overlay->axisLabels().size(), 9u) << "made anew";
}

TEST_F(OverlayLayerTest, TheWaterfallTimeAxisAtTheLeftEdge)
{
    ASSERT_NE(overlay, nullptr);
    overlay->setShows5GHzBand(true);
    overlay->setShowsTimeAxis(true);
    overlay->setLabelsVisible(false);
    state->displaySpanMs = 60'000;
    frame();
    ASSERT_EQ(overlay->axisLabels().size(), 7u);
    EXPECT_EQ(overlay->axisLabels()[0]->getString(), "1m");
    EXPECT_EQ(overlay->axisLabels()[0]->getAnchorPoint(), Vec2(0, 0.5f));
    EXPECT_EQ(overlay->axisLabels()[6]->getOpacity(), 0) << "the top label is always hidden";
    EXPECT_EQ(overlay->startLabel()->getOpacity(), 0) << "band edges written by the plot above";
    state->displaySpanMs = 500;
    frame();
    EXPECT_TRUE(overlay->axisLabels().empty());
}

} // namespace
} // namespace kite::test
