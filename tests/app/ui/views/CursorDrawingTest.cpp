/*
 * Checks the list of lines that cursorLines makes from the state, on a plot of 500 x 200 points.
 * The order counts: the selected cursor comes first as one solid line with its trace marks, then
 * the other as dashes with its own marks, and the second pair after the first. The tests therefore
 * check positions by index and colours by counting.
 */
#include "ui/views/cursors/CursorDrawing.h"
#include "state/AppState.h"
#include "ui/views/cursors/TraceCursors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using kite::Color3B;
using kite::Color4F;

class CursorDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { state->cursors.cursorsOn = 1; }

    size_t count(const std::vector<PlotLine>& lines, const Color4F& colour) const
    {
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const PlotLine& l) { return l.colour == colour; }));
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    CursorPlot plot{500.0f, 200.0f};
    const Color4F yellow{Color3B(255, 255, 130), 1.0f};
    const Color4F cyan{Color3B(0, 255, 255), 1.0f};
};

TEST_F(CursorDrawingTest, SpectrumMarksEachChosenTraceAtBothVerticalCursors)
{
    state->spectrumSettings.traceWave = {TraceWave::raw, TraceWave::maxHold, TraceWave::heatMap};
    // One height for each of the two vertical cursors, in their order, so the solid cursor is
    // marked at 40 and 90 and the dashed one at 60 and 110.
    state->cursorValues[CursorReadout::heightPair(TraceKind::Raw)] = {40.0f, 60.0f};
    state->cursorValues[CursorReadout::heightPair(TraceKind::MaxHold)] = {90.0f, 110.0f};
    const std::vector<PlotLine> lines = cursorLines(*state, plot, Color3B(0, 255, 0));
    const Color4F raw{Color3B(63, 63, 213), 1.0f};
    const Color4F maxHold{Color3B(0, 255, 0), 1.0f};
    // One solid line, two marks, 40 dashes, two marks. The heat map is chosen as the third trace
    // but gets no mark.
    ASSERT_EQ(lines.size(), 1U + 2U + 40U + 2U);
    EXPECT_EQ(lines[0].from, kite::Vec2(125.0f, 0.0f)) << "the selected cursor first, solid";
    EXPECT_EQ(lines[0].to, kite::Vec2(125.0f, 200.0f));
    // A mark is 500 / 50 = 10 points long, centred on the cursor at 125.
    EXPECT_EQ(lines[1].from, kite::Vec2(120.0f, 40.0f)) << "a stroke width / 50 wide at the raw trace";
    EXPECT_EQ(lines[1].to, kite::Vec2(130.0f, 40.0f));
    EXPECT_EQ(lines[1].colour, raw);
    EXPECT_EQ(lines[2].from.y, 90.0f);
    EXPECT_EQ(lines[2].colour, maxHold);
    EXPECT_EQ(lines[3].from, kite::Vec2(375.0f, 0.0f)) << "then the other one in dashes";
    // 40 dashes share the height of 200, so each has 5 points and fills 0.66 of them.
    EXPECT_FLOAT_EQ(lines[3].to.y, 0.66f * 5.0f);
    EXPECT_EQ(lines[43].from, kite::Vec2(370.0f, 60.0f));
    EXPECT_EQ(lines[44].from, kite::Vec2(370.0f, 110.0f));
    EXPECT_EQ(count(lines, yellow), 41U);
}

TEST_F(CursorDrawingTest, TheWaterfallDrawsBothPairsWithoutMarks)
{
    state->cursors.verticalSelected = 0;
    state->cursors.horizontalSelected = 0;
    state->spectrumSettings.traceWave = {TraceWave::raw, TraceWave::none, TraceWave::none};
    plot.waterfallMode = true;
    const std::vector<PlotLine> lines = cursorLines(*state, plot, Color3B(0, 255, 0));
    // Both pairs are drawn although neither is switched on, and the raw trace gets no marks. A
    // line across the width has 50 dashes, one up the height 40.
    ASSERT_EQ(lines.size(), 1U + 40U + 1U + 50U);
    EXPECT_EQ(count(lines, yellow), 41U);
    EXPECT_EQ(count(lines, cyan), 51U) << "the time pair in cyan";
    // The time pair starts after the 41 lines of the first pair, at 0.25 * 200 = 50.
    EXPECT_EQ(lines[41].from, kite::Vec2(0.0f, 50.0f));
}

TEST_F(CursorDrawingTest, PowerPlotTakesTheCursorChannelsColour)
{
    state->commonSettings.displayMode = DisplayMode::power;
    state->cursors.verticalSelected = 1;
    state->cursors.horizontalSelected = 1;
    state->referenceChannel.settings.color = {255, 255, 255};
    // Channel 1 takes the reference channel's colour, set to white above; channel 7 below takes
    // the colour passed as the last argument.
    state->powerSettings.selectedChannel = 1;
    plot.frequencyCursors = false;
    std::vector<PlotLine> lines = cursorLines(*state, plot, Color3B(1, 2, 3));
    const Color4F white{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(count(lines, white), lines.size()) << "one raw mark per cursor, in the cursor colour";
    // The vertical pair has a mark for each cursor, the horizontal pair none.
    EXPECT_EQ(lines.size(), 1U + 1U + 40U + 1U + 1U + 50U);
    state->powerSettings.selectedChannel = 7;
    lines = cursorLines(*state, plot, Color3B(1, 2, 3));
    EXPECT_EQ(count(lines, Color4F(Color3B(1, 2, 3), 1.0f)), lines.size());

    state->cursors.cursorsOn = 0;
    EXPECT_TRUE(cursorLines(*state, plot, Color3B(1, 2, 3)).empty());
}

} // namespace
