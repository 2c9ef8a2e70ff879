/*
 * Does the waterfall's work band by band: one step paints a band's sweeps into the texture target
 * when its dirty flag is set, the other finds peaks along the cursors and turns them into icons.
 * Both derive the point count and the time window in the same way, so markers and picture refer to
 * the same data. They share the timing member, which the rebuild sets and the marker step only
 * reads; the rebuild therefore has to run first for a new layer height or time span to reach the
 * markers.
 */
#include "ui/views/waterfall/WaterfallComputation.h"

#include "state/AppState.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/cursors/CursorDrag.h"

#include <algorithm>

namespace {

// Points of a band's sweep before one is stored, in BandSlot order.
constexpr std::array<int32_t, bandSlotCount> defaultPoints{256, 256, 512, 768};

} // namespace

// Only a negative count stands for nothing stored; 0 stays 0. A default of 512 with a capacity of
// 300 gives at most 300.
int32_t waterfallPoints(int32_t pointCount, BandSlot band, int32_t capacity)
{
    const int32_t points = pointCount < 0 ? defaultPoints[slotIndex(band)] : pointCount;
    return std::min({points, capacity, waterfall::textureWidth});
}

WaterfallComputation::WaterfallComputation(uint32_t rowsPerTexture) : texels_(rowsPerTexture) {}

void WaterfallComputation::rebuildTextures(AppState& state, float layerPixels, WaterfallTarget& target)
{
    for (const BandSlot slot : passOrder) {
        SpectrumBandData& band = state.bands[slotIndex(slot)];
        // A hidden band keeps its dirty flag, so it is still painted once it is shown.
        if (!shows(slot) || !band.waterfallDirty)
            continue;
        const SpectrumSettings& settings = state.spectrumSettings;
        // Loaded once so that the row timing and the window below work from the same span.
        const int64_t displayWindow = state.displaySpanMs.load();
        timing_ = waterfall::timing(layerPixels, displayWindow);
        // A band without sweeps still has to clear the target, or the old picture would stay; its
        // flag is then reset like the others.
        if (band.sweeps.empty()) {
            texels_.clear(target);
        } else {
            WaterfallPaint paint;
            paint.sweeps = &band.sweeps;
            paint.points = waterfallPoints(band.pointCount, slot, band.points());
            paint.pointLimit = state.hardware.bandPoints[slotIndex(slot)];
            paint.sweepIntervalSeconds = state.hardware.sweepPeriodSeconds[slotIndex(slot)];
            paint.rowPeriodMs = timing_.rowPeriodMs;
            paint.window = waterfall::window(state.playPosition.load(), displayWindow, state.windowStart.load(),
                                             timing_.rowPeriodMs);
            const waterfall::Levels levels(settings.waterfallHighDbm, settings.waterfallLowDbm);
            texels_.paint(paint, levels, ColorMap::waterfallRamp(settings.waterfallColorScheme, waterfall::colourCount),
                          target);
        }
        band.waterfallDirty = false;
    }
}

std::vector<PeakIcon> WaterfallComputation::updatePeakMarkers(AppState& state, float width, float height,
                                                              float pixelsPerPoint) const
{
    std::vector<PeakIcon> icons;
    if (!state.cursors.cursorsOn)
        return icons;
    const SpectrumSettings& settings = state.spectrumSettings;
    const waterfall::Levels levels(settings.waterfallHighDbm, settings.waterfallLowDbm);
    const ColorMap colours = ColorMap::waterfallRamp(settings.waterfallColorScheme, waterfall::colourCount);
    for (const BandSlot slot : passOrder) {
        if (!shows(slot))
            continue;
        // Runs for each shown band, before the test for sweeps. The state therefore ends with the
        // markers of the last shown band, or empty ones if that band has no sweeps, while the
        // icons add up over the bands.
        state.waterfallPeaks.fill(PeakMarker{});
        const SpectrumBandData& band = state.bands[slotIndex(slot)];
        if (band.sweeps.empty())
            continue;
        WaterfallPeakInput in;
        in.sweeps = &band.sweeps;
        in.points = waterfallPoints(band.pointCount, slot, band.points());
        in.pointLimit = state.hardware.bandPoints[slotIndex(slot)];
        // The window start below reuses this value rather than loading the position again, so both
        // describe the same moment.
        in.displayTimeMs = state.playPosition.load();
        // Timing of the latest rebuild. Before the first one it is the minimum row period with a
        // span of 0.
        in.rowPeriodMs = timing_.rowPeriodMs;
        in.timeSpanMs = timing_.timeSpanMs;
        in.windowStartMs = waterfall::window(in.displayTimeMs, state.displaySpanMs.load(), state.windowStart.load(),
                                             timing_.rowPeriodMs)
                               .startMs;
        in.width = width;
        in.height = height;
        in.pixelsPerPoint = pixelsPerPoint;
        const auto& p = state.cursors.positions;
        // The two cursors of a pair sit next to each other, so the pair's constant gives the first
        // and the following index the second.
        in.timeCursors = {p[CursorPairs::waterfallTime], p[CursorPairs::waterfallTime + 1]};
        in.verticalCursors = {p[CursorPairs::vertical], p[CursorPairs::vertical + 1]};
        const WaterfallPeakGroups groups = findWaterfallPeaks(in, settings.waterfallLowDbm);
        // The groups lie one after another in the flat array, five places each: entry 2 of group 1
        // lands at 5 + 2 = 7. Places that are not copied over keep the empty marker from the fill
        // above.
        for (size_t g = 0; g < groups.size(); ++g)
            std::copy(groups[g].begin(), groups[g].end(), state.waterfallPeaks.begin() + static_cast<long>(5 * g));
        // The two waterfall marker counts follow the five traces' counts.
        std::vector<PeakIcon> bandIcons =
            placePeakIcons(groups, in, settings.peakCounts[5], settings.peakCounts[6], levels, colours);
        icons.insert(icons.end(), bandIcons.begin(), bandIcons.end());
    }
    return icons;
}
