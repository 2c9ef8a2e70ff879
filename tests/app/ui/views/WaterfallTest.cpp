#include "state/AppState.h"
#include "state/SweepHistory.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/waterfall/WaterfallComputation.h"
#include "ui/views/waterfall/WaterfallTexels.h"
#include "ui/views/waterfall/WaterfallTiming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <span>
#include <tuple>
#include <vector>

namespace {

using waterfall::Extent;

TEST(WaterfallTiming, RowPeriodsSpansAndTextureCounts)
{
    struct Case {
        float pixels;
        int64_t window;
        int64_t period;
        int64_t span;
    };
    for (const Case c :
         {Case{1000, 60'000, 120, 60'000}, Case{1000, 10'800'000, 21'600, 10'800'000}, Case{2401, 60'000, 50, 60'000},
          Case{1000, 30'000, 60, 60'000}, Case{1000, 86'400'000, 172'800, 10'800'000}}) {
        const waterfall::Timing t = waterfall::timing(c.pixels, c.window);
        EXPECT_EQ(t.rowPeriodMs, c.period) << c.window;
        EXPECT_EQ(t.timeSpanMs, c.span) << c.window;
    }
    EXPECT_EQ(waterfall::layerPixelHeight(500.0f, 800.0f, 1600.0f), 1000.0f);
    EXPECT_EQ(waterfall::layerPixelHeight(500.2f, 800.0f, 1600.0f), 1001.0f);
    // 60 s on 1000 pixels: rows of 120 ms on a grid from the history start,
    // the first a whole period inside the window.
    const waterfall::Window w = waterfall::window(1'000'000, 60'000, 900'010, 120);
    EXPECT_EQ(w.startMs, 940'210u);
    EXPECT_EQ(w.rows, 498);
    EXPECT_EQ(waterfall::window(1'000'000, 60'000, 0, 120).startMs, 940'200u);
    EXPECT_EQ(waterfall::window(1'000'000, 60'000, 990'000, 120).rows, 83) << "a short history starts at its start";
    EXPECT_EQ(waterfall::window(1'000'000, 60'000, 940'000, 120).startMs, 940'000u)
        << "a history as long as the window";
    // A row takes in the sweep less than a period before it, and the views
    // keep no sweep from before the window's edge: at every display time
    // the first row takes in none the views let go of.
    for (int64_t display = 1'000'000; display < 1'000'000 + 3 * 2'120; display += 37) {
        const waterfall::Window moving = waterfall::window(display, 300'000, 5, 2'120);
        const auto edge = static_cast<uint64_t>(display - 300'000);
        EXPECT_GE(moving.startMs, edge + 2'120) << display;
        EXPECT_LT(moving.startMs, edge + 2 * 2'120) << display;
        EXPECT_EQ((moving.startMs - 5) % 2'120, 0u) << display;
    }
    EXPECT_EQ(waterfall::rowsPerTexture(16384), 16384u);
    EXPECT_EQ(waterfall::rowsPerTexture(0), 2048u);
    EXPECT_EQ(waterfall::textureCount(16384), 8u);
    EXPECT_EQ(waterfall::textureCount(2048), 8u);
    EXPECT_EQ(waterfall::textureCount(216'001), 1u);
}

TEST(WaterfallTiming, ThresholdsGiveColourIndices)
{
    const waterfall::Levels levels(-37.0f, -85.0f);
    EXPECT_EQ(levels.scale(), 5.3125f);
    EXPECT_EQ(levels.index(-84.9f), 0u);
    EXPECT_EQ(levels.index(-84.8f), 1u);
    EXPECT_EQ(levels.index(-37.0f), 255u);
    EXPECT_EQ(levels.index(-10.0f), 255u);
    EXPECT_EQ(levels.index(-37.1f), 254u);
    EXPECT_EQ(levels.index(-100.0f), 0u);
    EXPECT_EQ(levels.index(std::nanf("")), 0u);
}

TEST(WaterfallTiming, StripsStackFromTheTopNewestTextureFirst)
{
    // 500 rows of 120 ms on 1000 x 500 points; textures of 400 rows, the
    // first full, the second a quarter used.
    const std::vector<Extent> extents{{0.75f, 1.0f}, {0.75f, 0.25f}};
    const std::vector<uint32_t> rows400{400, 400};
    const auto placed = waterfall::strips(1000.0f, 500.0f, 60'000, 120, rows400, extents);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FLOAT_EQ(placed[1].y, 500.0f);
    EXPECT_FLOAT_EQ(placed[1].anchorY, 0.75f);
    EXPECT_FLOAT_EQ(placed[1].anchorX, 0.375f);
    EXPECT_FLOAT_EQ(placed[1].scaleX, 1000.0f / 768.0f);
    EXPECT_FLOAT_EQ(placed[1].scaleY, -1.0f) << "one point per row, mirrored";
    EXPECT_FLOAT_EQ(placed[0].y, 400.0f) << "below the newest texture's 100 rows";
    EXPECT_TRUE(waterfall::strips(1000.0f, 500.0f, 0, 120, rows400, extents).empty()) << "before the first rebuild";
    EXPECT_EQ(waterfall::strips(1000.0f, 500.0f, 60'000, 120, rows400, std::vector<Extent>{{0.0f, 0.0f}})[0].scaleX,
              0.0f);
    // The newest texture grown to 128 rows so far: its 100 rows land where
    // they do in the texture of full height.
    const std::vector<Extent> grown{{0.75f, 1.0f}, {0.75f, 100.0f / 128.0f}};
    const auto same = waterfall::strips(1000.0f, 500.0f, 60'000, 120, std::vector<uint32_t>{400, 128}, grown);
    EXPECT_FLOAT_EQ(same[0].y, 400.0f);
    EXPECT_FLOAT_EQ(same[1].anchorY * 128.0f, 28.0f) << "the empty rows above the used ones";
}

TEST(WaterfallTiming, TexturesGrowByDoublingUpToTheirFullHeight)
{
    struct Case {
        uint32_t allocated;
        int64_t rows;
        uint32_t grown;
    };
    const Case cases[] = {
        {64, 0, 64},     {64, 63, 64},       {64, 64, 128},        {64, 200, 256},        {256, 255, 256},
        {256, 256, 512}, {64, 16383, 16384}, {8192, 16384, 16384}, {16384, 16384, 16384}, {64, -1, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(waterfall::grownRows(c.allocated, c.rows, 16384), c.grown) << c.allocated << " " << c.rows;
    EXPECT_EQ(waterfall::grownRows(16, 16, 400), 64u) << "never below the first height";
    EXPECT_EQ(waterfall::grownRows(256, 300, 400), 400u);
}

// Records what the painter hands to the textures.
struct RecordingWaterfallTarget : WaterfallTarget {
    void upload(uint32_t texture, const uint32_t* texels, int32_t width, int32_t height) override
    {
        uploads[texture].assign(texels, texels + static_cast<size_t>(width) * height);
        widths[texture] = width;
    }
    void setExtent(uint32_t texture, Extent extent) override { extents[texture] = extent; }

    // The colour index behind an uploaded texel, 0 when transparent.
    uint32_t rgba(uint32_t texture, int row, int point) const
    {
        return uploads.at(texture)[static_cast<size_t>(row * widths.at(texture) + point)];
    }
    std::map<uint32_t, std::vector<uint32_t>> uploads;
    std::map<uint32_t, int32_t> widths;
    std::map<uint32_t, Extent> extents;
};

class WaterfallTexelsTest : public ::testing::Test {
protected:
    // The RGBA word of colour index k (entry k - 1, opaque).
    uint32_t colourOf(uint32_t k) const
    {
        const uint8_t* rgb = colours.data() + 3 * (k - 1);
        const uint8_t bytes[4] = {rgb[0], rgb[1], rgb[2], 255};
        uint32_t word;
        std::memcpy(&word, bytes, 4);
        return word;
    }

    WaterfallPaint paintOf(int64_t rows)
    {
        WaterfallPaint p;
        p.sweeps = &sweeps;
        p.points = 4;
        p.pointLimit = 2;
        p.sweepIntervalSeconds = 0.1f;
        p.window = {0, rows};
        p.rowPeriodMs = 50;
        return p;
    }

    SweepHistory sweeps{4, 0};
    ColorMap colours = ColorMap::waterfallRamp(ColorMap::RAINBOW, 256);
    waterfall::Levels levels{-37.0f, -85.0f};
    RecordingWaterfallTarget target;
};

TEST_F(WaterfallTexelsTest, GapsShortOfTwoSweepIntervalsAreFilledLongerOnesStayEmpty)
{
    // Rows 0, 3 (three apart: 150 ms <= 200 ms) and 8 (five apart: 250 ms).
    sweeps.append(std::vector<float>{-60, -60, -60, -60}, 10);
    sweeps.append(std::vector<float>{-50, -40, -30, -20}, 160);
    sweeps.append(std::vector<float>{-70, -70, -70, -70}, 400);
    WaterfallTexels texels(16);
    ASSERT_TRUE(texels.paint(paintOf(10), levels, colours, target));
    ASSERT_EQ(target.uploads.count(0), 1u);
    EXPECT_EQ(target.extents[0].maxS, 4.0f / 1024.0f);
    EXPECT_EQ(target.extents[0].maxT, 10.0f / 16.0f);
    const uint32_t later = colourOf(levels.index(-50.0f));
    for (int row : {1, 2, 3})
        EXPECT_EQ(target.rgba(0, row, 0), later) << row;
    EXPECT_EQ(target.rgba(0, 3, 2), colourOf(255)) << "-30 dBm is above the upper threshold";
    EXPECT_EQ(target.rgba(0, 3, 3), 0u) << "points above the limit stay transparent";
    for (int row : {4, 5, 6, 7, 9})
        EXPECT_EQ(target.rgba(0, row, 0), 0u) << row;
    EXPECT_EQ(target.rgba(0, 8, 1), colourOf(levels.index(-70.0f)));
}

TEST_F(WaterfallTexelsTest, SweepsInOneRowKeepTheLargestIndexAndStackAcrossTextures)
{
    sweeps.append(std::vector<float>{-60, -40, -80, -60}, 0);
    sweeps.append(std::vector<float>{-40, -60, -90, -60}, 20);
    // Texture 1 starts at row 4 (200 ms); a record at 230 ms lands in its row 0.
    sweeps.append(std::vector<float>{-45, -45, -45, -45}, 230);
    // Newer than the window's complete rows: painted but not shown.
    sweeps.append(std::vector<float>{-45, -45, -45, -45}, 330);
    WaterfallTexels texels(4);
    ASSERT_EQ(texels.textureCount(), 8u);
    ASSERT_TRUE(texels.paint(paintOf(6), levels, colours, target));
    EXPECT_EQ(target.rgba(0, 0, 0), colourOf(levels.index(-40.0f)));
    EXPECT_EQ(target.rgba(0, 0, 1), colourOf(levels.index(-40.0f)));
    EXPECT_EQ(target.rgba(0, 0, 2), colourOf(levels.index(-80.0f)));
    EXPECT_EQ(target.rgba(0, 1, 0), 0u) << "no sweep in rows 1 to 3";
    EXPECT_EQ(target.extents[0].maxT, 1.0f) << "the window's rows 0 to 3";
    EXPECT_EQ(target.uploads[1].size(), 2u * 4u) << "rows 4 and 5 of the window";
    EXPECT_EQ(target.rgba(1, 0, 0), colourOf(levels.index(-45.0f)));
    EXPECT_EQ(target.rgba(1, 1, 0), colourOf(levels.index(-45.0f))) << "filled from the sweep after it, not yet shown";
    EXPECT_EQ(target.extents[2].maxT, 0.0f);
    EXPECT_EQ(target.extents[2].maxS, 4.0f / 1024.0f);
}

TEST_F(WaterfallTexelsTest, ARepaintClearsWhatTheLastOneLeftAndCapacityCountsRows)
{
    for (int64_t t : {0, 50, 100, 150})
        sweeps.append(std::vector<float>{-40, -40, -40, -40}, t);
    WaterfallTexels texels(4);
    ASSERT_TRUE(texels.paint(paintOf(4), levels, colours, target));
    EXPECT_EQ(target.rgba(0, 3, 0), colourOf(levels.index(-40.0f)));
    sweeps.clear();
    sweeps.append(std::vector<float>{-40, -40, -40, -40}, 0);
    ASSERT_TRUE(texels.paint(paintOf(4), levels, colours, target));
    EXPECT_EQ(target.rgba(0, 0, 0), colourOf(levels.index(-40.0f)));
    for (int row : {1, 2, 3})
        EXPECT_EQ(target.rgba(0, row, 0), 0u) << "the earlier picture is gone from row " << row;
    EXPECT_LE(texels.staging().size(), 4u * 1024) << "never more than a texture";

    // Far more records than texels no longer matter; only the rows do.
    for (int64_t i = 0; i < 100; ++i)
        sweeps.append(std::vector<float>{-40, -40, -40, -40}, 160 + i);
    EXPECT_TRUE(texels.paint(paintOf(32), levels, colours, target));
    EXPECT_FALSE(texels.paint(paintOf(33), levels, colours, target)) << "more rows than 8 textures of 4";
    texels.clear(target);
    EXPECT_EQ(target.extents[7].maxS, 0.0f);
    EXPECT_EQ(target.extents[7].maxT, 0.0f);
}

TEST_F(WaterfallTexelsTest, ASweepJustBeforeTheWindowStartGoesToTheFirstRowAnOlderOneIsSkipped)
{
    sweeps.append(std::vector<float>{-40, -40, -40, -40}, 900);
    sweeps.append(std::vector<float>{-50, -50, -50, -50}, 990);
    WaterfallPaint p = paintOf(2);
    p.window.startMs = 1000;
    WaterfallTexels texels(4);
    ASSERT_TRUE(texels.paint(p, levels, colours, target));
    EXPECT_EQ(target.rgba(0, 0, 0), colourOf(levels.index(-50.0f)));
}

// What a painter shows: the extents and, of each texture in use, the rows
// it uploaded last.
using ShownTextures = std::map<uint32_t, std::tuple<float, float, std::vector<uint32_t>>>;

ShownTextures shownTextures(const RecordingWaterfallTarget& target)
{
    ShownTextures textures;
    for (const auto& [texture, extent] : target.extents)
        textures[texture] = {extent.maxS, extent.maxT,
                             extent.maxT > 0.0f ? target.uploads.at(texture) : std::vector<uint32_t>{}};
    return textures;
}

TEST_F(WaterfallTexelsTest, APaintThatKeepsRowsShowsWhatAFreshPaintShows)
{
    // Steps as a replay and the live view take them: sweeps arrive, the
    // older ones thin out or go, the window moves on and back, the clock
    // steps back, the thresholds and the colours change, the history is
    // cleared. After each, the painter that kept its rows must show what a
    // new painter shows.
    std::mt19937 random(7);
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    const auto level = [&random] { return -95.0f + static_cast<float>(random() % 70); };
    WaterfallTexels kept(16);
    RecordingWaterfallTarget keptTarget;
    int64_t now = 10'000;
    int64_t historyStart = now;
    const int64_t spanMs = 1'500;
    waterfall::Levels thresholds = levels;
    ColorMap scheme = ColorMap::waterfallRamp(ColorMap::RAINBOW, 256);
    for (int step = 0; step < 600; ++step) {
        const int arrivals = static_cast<int>(random() % 6);
        for (int a = 0; a < arrivals; ++a) {
            now += chance(10) ? 140 : 20 + static_cast<int64_t>(random() % 30);
            sweeps.append(std::vector<float>{level(), level(), level(), level()}, chance(2) ? now - 400 : now);
        }
        if (chance(30))
            sweeps.thinOlder(12, historyStart, 70);
        if (chance(5))
            sweeps.dropOlderThan(now - 1'200);
        if (chance(2)) {
            sweeps.clear();
            historyStart = now;
        }
        if (chance(3))
            thresholds = waterfall::Levels(-37.0f - static_cast<float>(random() % 10), -85.0f);
        if (chance(3))
            scheme = ColorMap::waterfallRamp(chance(50) ? ColorMap::FIRE : ColorMap::RAINBOW, 256);
        const int64_t display = std::max(historyStart, chance(10) ? now - static_cast<int64_t>(random() % 900) : now);
        WaterfallPaint p = paintOf(0);
        p.window = waterfall::window(display, spanMs, historyStart, p.rowPeriodMs);
        ASSERT_TRUE(kept.paint(p, thresholds, scheme, keptTarget)) << step;
        WaterfallTexels fresh(16);
        RecordingWaterfallTarget freshTarget;
        ASSERT_TRUE(fresh.paint(p, thresholds, scheme, freshTarget)) << step;
        ASSERT_EQ(shownTextures(keptTarget), shownTextures(freshTarget)) << "step " << step;
    }
}

TEST_F(WaterfallTexelsTest, ANewSweepRepaintsItsRowAndAnUnchangedHistoryUploadsNothing)
{
    for (int64_t t = 0; t < 2'000; t += 25)
        sweeps.append(std::vector<float>{-60, -60, -60, -60}, t);
    WaterfallTexels texels(64);
    WaterfallPaint p = paintOf(40);
    ASSERT_TRUE(texels.paint(p, levels, colours, target));
    EXPECT_EQ(texels.rowsRepainted(), 40u);
    target.uploads.clear();
    ASSERT_TRUE(texels.paint(p, levels, colours, target));
    EXPECT_EQ(texels.rowsRepainted(), 0u);
    EXPECT_TRUE(target.uploads.empty()) << "the texture already shows it";
    sweeps.append(std::vector<float>{-40, -40, -40, -40}, 1'990);
    ASSERT_TRUE(texels.paint(p, levels, colours, target));
    EXPECT_EQ(texels.rowsRepainted(), 1u);
    EXPECT_EQ(target.rgba(0, 39, 0), colourOf(levels.index(-40.0f)));
    // The window one row on: the rows move; painted are only the one that
    // came in and the first, which takes in the sweep less than a row
    // before the window.
    p.window.startMs += 50;
    ASSERT_TRUE(texels.paint(p, levels, colours, target));
    EXPECT_EQ(texels.rowsRepainted(), 2u);
    EXPECT_EQ(target.rgba(0, 38, 0), colourOf(levels.index(-40.0f)));
    EXPECT_EQ(target.rgba(0, 0, 0), colourOf(levels.index(-60.0f)));
}

class WaterfallComputationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.playPosition = 1'000'000;
        state.windowStart = 0;
        state.displaySpanMs = 60'000;
        state.hardware.bandPoints[slotIndex(BandSlot::Ghz2p4)] = 200;
        for (const BandSlot b : {BandSlot::SubGhz, BandSlot::Ghz5, BandSlot::Ghz6})
            computation.setShows(b, false);
    }
    void sweep(int64_t time, int32_t peakAt, float peak)
    {
        std::vector<float> levels(256, -90.0f);
        levels[static_cast<size_t>(peakAt)] = peak;
        band().appendSweep(levels, time);
    }
    SpectrumBandData& band() { return state.bands[slotIndex(BandSlot::Ghz2p4)]; }

    AppState state;
    WaterfallComputation computation{16384};
    RecordingWaterfallTarget target;
};

TEST_F(WaterfallComputationTest, RebuildsAFlaggedBandAndClearsTheFlag)
{
    band().waterfallDirty = true;
    computation.rebuildTextures(state, 1000.0f, target);
    EXPECT_FALSE(band().waterfallDirty);
    EXPECT_EQ(computation.rowPeriodMs(), 120);
    EXPECT_EQ(target.extents[0].maxT, 0.0f) << "an empty history shows nothing";
    EXPECT_EQ(target.extents[0].maxS, 0.0f);

    for (int64_t t = 940'000; t < 1'000'000; t += 100)
        sweep(t, 100, -40.0f);
    band().waterfallDirty = true;
    computation.rebuildTextures(state, 1000.0f, target);
    EXPECT_EQ(target.extents[0].maxT, 498.0f / 16384.0f);
    EXPECT_EQ(target.extents[0].maxS, 256.0f / 1024.0f);
    target.extents.clear();
    computation.rebuildTextures(state, 1000.0f, target);
    EXPECT_TRUE(target.extents.empty()) << "no flag, no rebuild";
    EXPECT_EQ(waterfallPoints(-1, BandSlot::Ghz6, 768), 768);
    EXPECT_EQ(waterfallPoints(900, BandSlot::Ghz2p4, 256), 256) << "clamped to the band's capacity";
}

// The live window moving on in steps shorter than a row, letting go of the
// sweeps it leaves as the views do: the waterfall uploads (and so asks for
// a frame) only when its rows move or one is added, never for a sweep let
// go of, which only the spectrum's traces show.
TEST_F(WaterfallComputationTest, SweepsLetGoOfAtTheWindowsEdgeRepaintNothing)
{
    state.displaySpanMs = 300'000;
    state.playPosition = 1'400'000;
    for (int64_t t = 1'000'000; t < 1'400'000; t += 230)
        sweep(t, 100, -40.0f);
    constexpr float layerPixels = 283.0f;
    band().waterfallDirty = true;
    computation.rebuildTextures(state, layerPixels, target);
    ASSERT_EQ(computation.rowPeriodMs(), 2'120);
    int moves = 0;
    int dropSteps = 0;
    waterfall::Window shown = waterfall::window(state.playPosition, 300'000, 0, 2'120);
    for (int step = 0; step < 60; ++step) {
        state.playPosition = state.playPosition + 100;
        const size_t dropped = band().sweeps.dropOlderThan(state.playPosition - 300'000);
        dropSteps += dropped > 0 ? 1 : 0;
        target.uploads.clear();
        band().waterfallDirty = true;
        computation.rebuildTextures(state, layerPixels, target);
        const waterfall::Window now = waterfall::window(state.playPosition, 300'000, 0, 2'120);
        if (now.startMs == shown.startMs && now.rows == shown.rows) {
            EXPECT_TRUE(target.uploads.empty()) << "step " << step << ", " << dropped << " sweeps let go of";
        } else {
            ++moves;
        }
        shown = now;
    }
    EXPECT_GT(dropSteps, 20) << "the window let go of sweeps all along";
    EXPECT_LE(moves, 6) << "rows move or grow a few times in 6 s of 2.12 s rows";
}

TEST_F(WaterfallComputationTest, PeakGroupsAlongTheCursors)
{
    // Sweeps every 100 ms; the strongest at point 100, rising with time.
    for (int64_t i = 0; i < 600; ++i)
        sweep(940'000 + 100 * i, 100, -60.0f + 0.01f * static_cast<float>(i));
    sweep(999'950, 150, -20.0f);
    band().waterfallDirty = true;
    computation.rebuildTextures(state, 1000.0f, target);
    state.cursors.cursorsOn = 1;
    state.cursors.positions = {100.5f / 256.0f, 0.9f, 0, 0, 1.0f, 0.5f, 0, 0, 0, 0};
    state.spectrumSettings.peakCounts[5] = 3;
    state.spectrumSettings.peakCounts[6] = 0;
    const std::vector<PeakIcon> icons = computation.updatePeakMarkers(state, 256.0f, 500.0f);
    const auto& peaks = state.waterfallPeaks;
    // The time cursor at the top looks at the row holding the display
    // time, [999'960, 1'000'080): no sweep has arrived in it yet.
    EXPECT_TRUE(peaks[0].empty()) << "no record in the display time's row";
    // Second time cursor, half way: one row 30 s back.
    EXPECT_EQ(peaks[10].index, 100);
    EXPECT_TRUE(peaks[11].empty()) << "records of -90 dBm are below the lower threshold";
    // First vertical cursor at point 100: the newest sweep first.
    EXPECT_EQ(peaks[5].index, 1) << "age 1: the newest record peaks elsewhere";
    EXPECT_FLOAT_EQ(peaks[5].level, -60.0f + 0.01f * 599.0f);
    EXPECT_EQ(peaks[6].index, 2);
    // Second vertical cursor at 0.9 x 256 = 230 > the limit 200: nothing.
    EXPECT_TRUE(peaks[15].empty());
    ASSERT_EQ(icons.size(), 1u) << "three per time cursor, none per vertical one; only one time peak";
    EXPECT_FLOAT_EQ(icons[0].x, 100.5f);
    EXPECT_FLOAT_EQ(icons[0].y, 250.0f);

    state.cursors.cursorsOn = 0;
    const auto before = state.waterfallPeaks;
    EXPECT_TRUE(computation.updatePeakMarkers(state, 256.0f, 500.0f).empty());
    EXPECT_EQ(state.waterfallPeaks[5].index, before[5].index) << "hidden cursors keep the markers";
}

} // namespace
