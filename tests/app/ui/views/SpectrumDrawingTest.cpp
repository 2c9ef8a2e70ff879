/*
 * Checks the arithmetic behind the spectrum plot without drawing anything. Small functions map
 * trace slots to flags, levels to plot points, peaks to marker positions and heat map texels to a
 * sprite placement. planTraces() joins the trace part of these: it takes a band's computed traces
 * and the settings and returns polylines and markers in layer coordinates. The plan tests
 * therefore fill a band by hand and compare the plan with numbers worked out from the same scale.
 */
#include "ui/views/spectrum/SpectrumDrawing.h"
#include "records/HardwareInfo.h"
#include "records/SpectrumSettings.h"
#include "ui/views/spectrum/SpectrumComputation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(SpectrumDrawingTest, TracesAreDrawnRawDecayMaxMinAverage)
{
    std::vector<TraceKind> order;
    for (const DrawnTrace& drawn : drawnTraces)
        order.push_back(drawn.trace);
    EXPECT_EQ(order, (std::vector<TraceKind>{TraceKind::Raw, TraceKind::Decay, TraceKind::MaxHold, TraceKind::MinHold,
                                             TraceKind::Average}));
    // Slot kinds 1 to 5 name raw, decay, average, max hold and min hold,
    // the order of the settings' colours and peak counts.
    for (uint8_t kind = 1; kind <= 5; ++kind) {
        // The enum's numbers start at 1 because 0 stands for an empty slot, so the index into the
        // settings' arrays is one less than the slot kind.
        ASSERT_NE(drawnTraceOf(static_cast<TraceWave>(kind)), nullptr);
        EXPECT_EQ(drawnTraceOf(static_cast<TraceWave>(kind))->settingsIndex, kind - 1U);
    }
    // Settings may hold any stored byte, so numbers outside 1 to 5 must give null instead of an
    // index past the table.
    for (uint8_t kind : {0, 6, 7, 255})
        EXPECT_EQ(drawnTraceOf(static_cast<TraceWave>(kind)), nullptr) << int(kind);
}

// Three trace slots by their stored numbers, unknown ones included.
std::array<TraceWave, 3> storedSlots(int a, int b, int c)
{
    return {static_cast<TraceWave>(a), static_cast<TraceWave>(b), static_cast<TraceWave>(c)};
}

TEST(SpectrumDrawingTest, TraceFlagsAndTheChangeTest)
{
    // Kinds 1 to 5 set the bit of their own number, and kind 6 sets bit 0. Slots 1 and 4 therefore
    // give 0x02 | 0x10 = 0x12, and the unknown kind 9 sets none.
    EXPECT_EQ(traceFlagsOf(storedSlots(6, 0, 0), 0), 0x01);
    EXPECT_EQ(traceFlagsOf(storedSlots(1, 4, 0), 0), 0x12);
    // Bits 0 to 5 are rebuilt from the slots, so the old bits 0, 1 and 4 are cleared, while the
    // two top bits pass through from the second argument.
    EXPECT_EQ(traceFlagsOf(storedSlots(2, 3, 5), 0xFF), 0xC0 | 0x04 | 0x08 | 0x20) << "bits 6 and 7 stay";
    EXPECT_EQ(traceFlagsOf(storedSlots(9, 0, 0), 0), 0);

    TraceDrawCache cache;
    EXPECT_TRUE(cache.update(storedSlots(6, 0, 0), TraceStyle::lines, -100.0f, -10.0f))
        << "the unknown axis always differs";
    EXPECT_EQ(cache.flags(), 0x01);
    // update() keeps what it was given, so an identical second call reports no change. Each call
    // after this alters one input only, to show that it is enough by itself to ask for a redraw.
    EXPECT_FALSE(cache.update(storedSlots(6, 0, 0), TraceStyle::lines, -100.0f, -10.0f));
    EXPECT_TRUE(cache.update(storedSlots(6, 0, 0), TraceStyle::dots, -100.0f, -10.0f)) << "switching to dots redraws";
    EXPECT_TRUE(cache.update(storedSlots(6, 0, 0), TraceStyle::dots, -100.0f, -20.0f)) << "an axis change redraws";
    EXPECT_TRUE(cache.update(storedSlots(1, 4, 0), TraceStyle::dots, -100.0f, -20.0f));
    EXPECT_EQ(cache.flags(), 0x12);
}

TEST(SpectrumDrawingTest, A256PointTraceSpansA512PointLayer)
{
    const TraceScale scale = traceScale(256, 512.0f, 300.0f, -100.0f, -10.0f);
    // 256 points have 255 gaps between them. Dividing by 256 would leave the last point short of
    // the right edge.
    EXPECT_FLOAT_EQ(scale.xStep, 512.0f / 255.0f);
    EXPECT_FLOAT_EQ(255.0f * scale.xStep, 512.0f) << "point 255 on the right edge";
    // A level maps to level * scale + offset. Here 300 points over 90 dB give a scale of 3.33 and
    // an offset of 333.3, which puts -100 at the bottom and -10 at the top.
    EXPECT_FLOAT_EQ(-100.0f * scale.scale + scale.offset, 0.0f);
    EXPECT_FLOAT_EQ(-10.0f * scale.scale + scale.offset, 300.0f);
}

TEST(SpectrumDrawingTest, PeakMarkersStandOnTheirPeakOrHangFromTheTop)
{
    const TraceScale scale = traceScale(256, 510.0f, 300.0f, -100.0f, 0.0f); // 3 points per dB
    // 510 over 255 gaps makes each point 2 wide, so peak 10 is at x = 20, and -50 dBm is 50 dB
    // above the bottom, at 150. The anchor at the bottom centre lets the marker stand on that
    // spot.
    const MarkerPlacement standing = placePeakMarker({10, -50.0f}, scale, 300.0f, 12.0f, false);
    EXPECT_EQ(standing.anchor, kite::Vec2(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(standing.position.x, 20.0f);
    EXPECT_FLOAT_EQ(standing.position.y, 150.0f);
    // A marker hangs for either of two reasons: the last argument asks for it, or there is no room
    // above the peak. A level of -4 dBm lies at 288, and 288 + 12 already reaches the top at 300.
    for (const MarkerPlacement& hanging : {placePeakMarker({10, -50.0f}, scale, 300.0f, 12.0f, true),
                                           placePeakMarker({10, -4.0f}, scale, 300.0f, 12.0f, false)}) {
        EXPECT_EQ(hanging.anchor, kite::Vec2(0.5f, 1.0f));
        EXPECT_EQ(hanging.position, kite::Vec2(20.0f, 300.0f));
    }
}

TEST(SpectrumDrawingTest, HeatMapSpritesCoverTheBandsLevelsAcrossThePlot)
{
    const HeatMapSprite sprite{{600.0f, 300.0f}, {1024.0f, 256.0f}, {1024.0f, 256.0f}, 256.0f / 1024.0f, 1.0f};
    const HeatMapPlacement placed = placeHeatMap(sprite, 0.5f, 75.0f);
    ASSERT_TRUE(placed.shown);
    // Only a quarter of the 1024 columns is used. The anchor is the middle of that quarter, 0.25 /
    // 2 = 0.125, and it is placed at the middle of the 600 wide plot.
    EXPECT_FLOAT_EQ(placed.anchor.x, 0.125f);
    EXPECT_FLOAT_EQ(placed.anchor.y, 1.0f - 0.5f / 256.0f) << "the centre of texel row 0";
    EXPECT_EQ(placed.position, kite::Vec2(300.0f, 75.0f));
    // The centres of the first and last of 256 used columns fall on the edges.
    EXPECT_FLOAT_EQ(placed.scale.x * 255.0f, 600.0f);
    // The negative scale turns the texture over, and 0.5 is the share of the plot height that the
    // band covers. Texel row 0 then lies at the given height of 75, with the other rows above it.
    EXPECT_FLOAT_EQ(placed.scale.y * 255.0f, -0.5f * 300.0f) << "flipped, the band's span of the plot";
    // Without any used columns or rows there is nothing to stretch, so the placement is reported
    // as not shown.
    EXPECT_FALSE(placeHeatMap({{600.0f, 300.0f}, {1024.0f, 256.0f}, {1024.0f, 256.0f}, 0.0f, 0.0f}, 1.0f, 0.0f).shown);

    SpectrumComputation computation;
    HardwareInfo hardware;
    hardware.range2p4GHz = {-90.0f, -10.0f};
    hardware.range5GHz = {-80.0f, -20.0f};
    for (BandSlot slot : SpectrumComputation::passOrder)
        computation.setShows(slot, slot == BandSlot::Ghz2p4);
    BandSpan span = heatMapBandSpan(computation, hardware, 300.0f, -100.0f, 0.0f);
    // The band covers 80 of the axis's 100 dB, hence 0.8, and starts 10 dB above the bottom at 3
    // points per dB, hence 30. For 5 GHz the same sums give 0.6 and 60.
    EXPECT_FLOAT_EQ(span.k, 0.8f);
    EXPECT_FLOAT_EQ(span.y0, 30.0f) << "-90 dBm on a -100 to 0 axis";
    computation.setShows(BandSlot::Ghz5, true);
    span = heatMapBandSpan(computation, hardware, 300.0f, -100.0f, 0.0f);
    EXPECT_FLOAT_EQ(span.k, 0.6f) << "the later band wins";
    EXPECT_FLOAT_EQ(span.y0, 60.0f);
    for (BandSlot slot : SpectrumComputation::passOrder)
        computation.setShows(slot, false);
    // With no band shown, the span falls back to the full plot height from the bottom.
    span = heatMapBandSpan(computation, hardware, 300.0f, -100.0f, 0.0f);
    EXPECT_EQ(span.k, 1.0f);
    EXPECT_EQ(span.y0, 0.0f);
}

} // namespace

namespace {

// A 256-point band whose traces have five peaks each.
SpectrumBandData peakedBand()
{
    // Trace k is flat at -80 - k, and its peaks are at points 10 * (k + 1) + p, so a level or a
    // position tells which trace it came from. The peaks at -40 are entered by hand and do not
    // follow from the flat traces.
    SpectrumBandData band(256);
    for (int32_t k = 0; k < SpectrumBandData::traceCount; ++k) {
        float* trace = band.traces[static_cast<size_t>(k)].data();
        std::fill(trace, trace + 256, -80.0f - static_cast<float>(k));
        for (int32_t p = 0; p < 5; ++p)
            band.tracePeaks[static_cast<size_t>(k)][static_cast<size_t>(p)] = {10 * (k + 1) + p, -40.0f};
    }
    band.tracePointCount = 256;
    return band;
}

TEST(TracePlanTest, RawAndMaxHoldWithTenMarkersTheMaxHoldsHanging)
{
    SpectrumBandData band = peakedBand();
    SpectrumSettings settings;
    settings.traceWave = {TraceWave::raw, TraceWave::maxHold, TraceWave::none};
    // The trace chosen here has its markers hung from the top. The others stand on their peaks,
    // even though all the peaks have the same level.
    settings.peakTrace = TraceWave::maxHold;
    const TracePlan plan =
        planTraces(band, settings, traceFlagsOf(settings.traceWave, 0), {512.0f, 300.0f}, -100.0f, 0.0f, 10.0f);
    ASSERT_EQ(plan.traces.size(), 2U);
    EXPECT_EQ(plan.traces[0].trace, TraceKind::Raw);
    EXPECT_EQ(plan.traces[1].trace, TraceKind::MaxHold);
    EXPECT_EQ(plan.traces[0].colour, kite::Color4F(63.0f / 255.0f, 63.0f / 255.0f, 213.0f / 255.0f, 1.0f));
    ASSERT_EQ(plan.traces[1].points.size(), 256U);
    EXPECT_FLOAT_EQ(plan.traces[1].points[255].x, 512.0f);
    // Index 2 in the band is max hold, so its flat level is -82, which is 18 dB above the bottom
    // and gives 54. Its peaks begin at point 30.
    EXPECT_FLOAT_EQ(plan.traces[1].points[0].y, (-82.0f + 100.0f) * 3.0f) << "max hold is stored third";
    ASSERT_EQ(plan.markers.size(), 10U);
    EXPECT_EQ(plan.markers[0].colour, kite::Color3B(63, 63, 213));
    EXPECT_EQ(plan.markers[0].placement.anchor, kite::Vec2(0.5f, 0.0f)) << "raw markers stand on their peaks";
    EXPECT_FLOAT_EQ(plan.markers[0].placement.position.y, 180.0f);
    // Markers follow the order of the traces, five for each, so the second five belong to max
    // hold.
    for (size_t m = 5; m < 10; ++m) {
        EXPECT_EQ(plan.markers[m].colour, kite::Color3B(0, 255, 0));
        EXPECT_EQ(plan.markers[m].placement.anchor, kite::Vec2(0.5f, 1.0f)) << m;
        EXPECT_FLOAT_EQ(plan.markers[m].placement.position.x, static_cast<float>(30 + m - 5) * 512.0f / 255.0f);
    }
}

TEST(TracePlanTest, DefaultsFewPointsAndPeakCounts)
{
    SpectrumBandData band = peakedBand();
    SpectrumSettings settings;
    EXPECT_TRUE(planTraces(band, settings, traceFlagsOf(settings.traceWave, 0), {512.0f, 300.0f}, -100.0f, 0.0f, 10.0f)
                    .traces.empty())
        << "the heat map alone draws no polyline and no marker";

    settings.traceWave = {TraceWave::decay, TraceWave::none, TraceWave::none};
    // The count limits how many entries are read, not how many markers come out. Entry 0 is empty
    // and entry 1 is used; entry 2 is not taken as a replacement.
    settings.peakCounts[1] = 2;
    band.tracePeaks[1][0] = PeakMarker{};
    TracePlan plan =
        planTraces(band, settings, traceFlagsOf(settings.traceWave, 0), {512.0f, 300.0f}, -100.0f, 0.0f, 10.0f);
    ASSERT_EQ(plan.markers.size(), 1U) << "two entries shown, the empty one skipped";

    // A single point leaves no gap to divide the width by, so neither a line nor a marker is
    // planned, although the peaks are still stored in the band.
    band.tracePointCount = 1;
    plan = planTraces(band, settings, traceFlagsOf(settings.traceWave, 0), {512.0f, 300.0f}, -100.0f, 0.0f, 10.0f);
    EXPECT_TRUE(plan.traces.empty());
    EXPECT_TRUE(plan.markers.empty());
}

} // namespace
