/*
 * Checks where the readout labels of a strip are placed, by feeding inputs and label widths to
 * layoutReadoutStrip and comparing the placements with positions worked out by hand. The tests
 * start from one common strip and change just the fields their case needs. With cursors shown,
 * columns are spread with equal gaps: the usable width less the column widths, divided by one more
 * than the number of columns. Expected x and y are label centres, so they add half a label's width
 * to the left edge of its column. The last test covers the fade opacity on its own.
 */
#include "ui/scene/readouts/ReadoutLayout.h"

#include <gtest/gtest.h>

namespace {

using Kind = ReadoutPlacement::Kind;

// The seven widths all differ, so a column that takes the wrong width shifts the expected x.
constexpr ReadoutWidths widths{100.0f, 110.0f, 120.0f, 80.0f, 90.0f, 130.0f, 140.0f};

// The origin is not zero, so expected positions must add 10 to x and 5 to y. Fields not set here
// keep the defaults of ReadoutInputs.
ReadoutInputs strip()
{
    ReadoutInputs in;
    in.originX = 10.0f;
    in.originY = 5.0f;
    in.visibleWidth = 1040.0f;
    in.handleWidth = 40.0f; // 1000 points usable
    in.stripHeight = 80.0f;
    in.cursorsShown = true;
    return in;
}

const ReadoutPlacement& at(const ReadoutPlacements& p, Readout r) { return p[static_cast<size_t>(r)]; }

// Fails without stopping the test, and prints the Readout's number to tell which label was off.
void expectAt(const ReadoutPlacements& p, Readout r, float x, float y)
{
    const ReadoutPlacement& label = at(p, r);
    EXPECT_EQ(label.kind, Kind::Placed) << static_cast<int>(r);
    EXPECT_FLOAT_EQ(label.x, x) << static_cast<int>(r);
    EXPECT_FLOAT_EQ(label.y, y) << static_cast<int>(r);
}

TEST(ReadoutLayoutTest, SpectrumWithoutCursorsHidesEveryLabel)
{
    ReadoutInputs in = strip();
    in.cursorsShown = false;
    for (const ReadoutPlacement& p : layoutReadoutStrip(in, widths))
        EXPECT_EQ(p.kind, Kind::Hidden);
}

TEST(ReadoutLayoutTest, VerticalCursorsStackActiveSlotsInSlotOrder)
{
    ReadoutInputs in = strip();
    in.viewMode = ViewMode::both;
    in.traceWaves = {TraceWave::raw, TraceWave::heatMap, TraceWave::average}; // slots 1 and 3 active, the heat map not
    const ReadoutPlacements p = layoutReadoutStrip(in, widths);
    // Columns wAt 80, wLv 130, wDt 90, wDLv 140; gap (1000 - 440) / 5 = 112.
    expectAt(p, Readout::CursorX, 10 + 112 + 40, 5 + 60);
    expectAt(p, Readout::WaterfallTime, 10 + 112 + 40, 5 + 20);
    expectAt(p, Readout::Level1, 10 + 304 + 65, 5 + 60);
    // Slot 3 takes the second row because rows go to active slots: with two, they lie at 0.75 and
    // 0.25 of the 80 high strip.
    expectAt(p, Readout::Level3, 10 + 304 + 65, 5 + 20);
    expectAt(p, Readout::CursorXDelta, 10 + 546 + 45, 5 + 60);
    expectAt(p, Readout::LevelDelta3, 10 + 748 + 70, 5 + 20);
    EXPECT_EQ(at(p, Readout::Level2).kind, Kind::Hidden);
    EXPECT_EQ(at(p, Readout::AmplitudeScale).kind, Kind::Hidden);

    // Three slots take rows 0.75, 0.5 and 0.25 of the strip.
    in.traceWaves = {TraceWave::raw, TraceWave::decay, TraceWave::average};
    const ReadoutPlacements three = layoutReadoutStrip(in, widths);
    EXPECT_FLOAT_EQ(at(three, Readout::Level2).y, 5 + 40);
    EXPECT_FLOAT_EQ(at(three, Readout::LevelDelta3).y, 5 + 20);
}

TEST(ReadoutLayoutTest, VerticalCursorsWithoutTracesShowOnlyTheFrequencies)
{
    ReadoutInputs in = strip();
    in.viewMode = ViewMode::traces;
    in.traceWaves = {TraceWave::heatMap, TraceWave::none, TraceWave::heatMap};
    const ReadoutPlacements p = layoutReadoutStrip(in, widths);
    // gap (1000 - 170) / 3
    const float gap = 830.0f / 3.0f;
    // A single row sits at mid-height, 5 + 40.
    expectAt(p, Readout::CursorX, 10 + gap + 40, 45);
    expectAt(p, Readout::CursorXDelta, 10 + 2 * gap + 80 + 45, 45);
    for (Readout r : {Readout::Level1, Readout::LevelDelta1, Readout::WaterfallTime})
        EXPECT_EQ(at(p, r).kind, Kind::Hidden);
}

TEST(ReadoutLayoutTest, WaterfallOnlyAndHorizontalCursorsRows)
{
    ReadoutInputs in = strip();
    in.viewMode = ViewMode::waterfall;
    // Level1 is centred in a column of 140, the wider level delta's width, not its own 130.
    const ReadoutPlacements waterfall = layoutReadoutStrip(in, widths);
    // colY 140, colX 90: gap (1000 - 460) / 5 = 108.
    expectAt(waterfall, Readout::Level1, 10 + 108 + 70, 45);
    expectAt(waterfall, Readout::CursorXDelta, 10 + 4 * 108 + 140 + 90 + 140 + 45, 45);

    in.viewMode = ViewMode::both;
    in.horizontalCursors = true;
    const ReadoutPlacements horizontal = layoutReadoutStrip(in, widths);
    EXPECT_EQ(at(horizontal, Readout::CursorX).kind, Kind::Hidden);
    // wLv 130, wAt 80, wDLv 140, wDt 90: gap (1000 - 440) / 5 = 112.
    expectAt(horizontal, Readout::WaterfallTime, 10 + 2 * 112 + 130 + 40, 45);
}

TEST(ReadoutLayoutTest, PowerViewScalesAndCursorColumns)
{
    ReadoutInputs in = strip();
    in.spectrumView = false;
    in.cursorsShown = false;
    const ReadoutPlacements scales = layoutReadoutStrip(in, widths);
    expectAt(scales, Readout::AmplitudeScale, 10 + 55, 45);
    expectAt(scales, Readout::TimeScale, 10 + 1000 - 5 - 55, 45);
    // Without cursors the trigger is centred on the full 1040, handle included, hence 520 and not
    // 500.
    expectAt(scales, Readout::Trigger, 10 + 520, 45);
    EXPECT_EQ(at(scales, Readout::CursorX).kind, Kind::Hidden);

    in.cursorsShown = true;
    const ReadoutPlacements cursors = layoutReadoutStrip(in, widths);
    // Slots 100, 140, 120, 140, 110; gap (1000 - 610) / 6 = 65.
    expectAt(cursors, Readout::CursorX, 10 + 65 + 100 + 65 + 70, 5 + 60);
    expectAt(cursors, Readout::Level1, 10 + 65 + 100 + 65 + 70, 5 + 20);
    expectAt(cursors, Readout::Trigger, 10 + 3 * 65 + 240 + 60, 45);
}

TEST(ReadoutLayoutTest, OpacityFollowsTheToolbarFade)
{
    EXPECT_EQ(readoutOpacity(0.0f), 0);
    EXPECT_EQ(readoutOpacity(1.0f), 255);
    // Half of 255 is 127.5, which is cut to 127, not rounded up; a fade above 1 is held at 255.
    EXPECT_EQ(readoutOpacity(0.5f), 127);
    EXPECT_EQ(readoutOpacity(1.5f), 255);
}

} // namespace
