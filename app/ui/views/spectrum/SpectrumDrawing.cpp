/*
 * Works out where traces, peak markers and the heat map go, without drawing them. TraceDrawCache
 * turns the chosen slots into flags and tells when slots, style or axis changed; planTraces takes
 * such flags and maps levels to points through traceScale; heatMapBandSpan yields the height and
 * foot that placeHeatMap needs. The mapping is linear and divides by the axis range, so axisBottom
 * and axisTop must differ.
 */
#include "ui/views/spectrum/SpectrumDrawing.h"

#include "records/HardwareInfo.h"
#include "records/SpectrumSettings.h"
#include "ui/views/spectrum/SpectrumComputation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// The amplitude range of each band, in BandSlot order.
constexpr AmplitudeRange HardwareInfo::*bandRanges[bandSlotCount] = {
    &HardwareInfo::subGhzRange, &HardwareInfo::range2p4GHz, &HardwareInfo::range5GHz, &HardwareInfo::range6GHz};

} // namespace

const DrawnTrace* drawnTraceOf(TraceWave slotKind)
{
    for (const DrawnTrace& drawn : drawnTraces)
        if (drawn.slotKind == slotKind)
            return &drawn;
    return nullptr;
}

uint8_t traceFlagsOf(const std::array<TraceWave, 3>& slots, uint8_t previous)
{
    // Keeps the two top bits of the previous flags and starts the lower six from zero.
    uint8_t flags = previous & 0xC0;
    for (TraceWave kind : slots) {
        if (kind == TraceWave::heatMap)
            flags |= heatMapFlag;
        else if (const DrawnTrace* drawn = drawnTraceOf(kind))
            flags |= drawn->flag;
    }
    return flags;
}

// NaN equals nothing, so the first update compares unequal and returns true whatever the settings
// are.
TraceDrawCache::TraceDrawCache()
    : bottom_(std::numeric_limits<float>::quiet_NaN()), top_(std::numeric_limits<float>::quiet_NaN())
{}

bool TraceDrawCache::update(const std::array<TraceWave, 3>& slots, TraceStyle style, float axisBottom, float axisTop)
{
    if (slots == slots_ && style == style_ && axisBottom == bottom_ && axisTop == top_)
        return false;
    flags_ = traceFlagsOf(slots, flags_);
    slots_ = slots;
    style_ = style;
    bottom_ = axisBottom;
    top_ = axisTop;
    return true;
}

TraceScale traceScale(int32_t count, float width, float height, float axisBottom, float axisTop)
{
    // For 101 points on a plot 200 x 100 and an axis from -100 to 0: step 2, scale 1, offset 100,
    // so level -40 lies at y 60. A count of 1 would divide by zero; planTraces returns before
    // that.
    const float scale = height / (axisTop - axisBottom);
    return {width / static_cast<float>(count - 1), scale, -axisBottom * scale};
}

MarkerPlacement placePeakMarker(const PeakMarker& peak, const TraceScale& scale, float plotHeight, float markerHeight,
                                bool pinned)
{
    const float x = static_cast<float>(peak.index) * scale.xStep;
    const MarkerPlacement hanging{{0.5f, 1.0f}, {x, plotHeight}};
    if (pinned)
        return hanging;
    const float y = peak.level * scale.scale + scale.offset;
    // A marker that would reach the top hangs from it instead: at plot height 100 and marker
    // height 12, y 60 stays on its point, while y 90 gives 102 and hangs.
    if (markerHeight + y >= plotHeight)
        return hanging;
    return {{0.5f, 0.0f}, {x, y}};
}

TracePlan planTraces(const SpectrumBandData& band, const SpectrumSettings& settings, uint8_t flags, kite::Size plot,
                     float axisBottom, float axisTop, float markerHeight)
{
    TracePlan plan;
    const int32_t n = band.tracePointCount;
    if (n < 2)
        return plan;
    const TraceScale scale = traceScale(n, plot.width, plot.height, axisBottom, axisTop);
    for (const DrawnTrace& drawn : drawnTraces) {
        if (!(flags & drawn.flag))
            continue;
        const std::array<uint8_t, 3>& rgb = settings.traceColors[drawn.settingsIndex];
        const kite::Color4F colour(static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
                                   static_cast<float>(rgb[2]) / 255.0f, 1.0f);
        PlannedTrace& planned = plan.traces.emplace_back(PlannedTrace{drawn.trace, colour, {}});
        const float* levels = band.trace(drawn.trace);
        planned.points.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            planned.points.emplace_back(static_cast<float>(i) * scale.xStep, levels[i] * scale.scale + scale.offset);
        const bool pinned = settings.peakTrace == drawn.slotKind;
        const size_t shown =
            std::min<size_t>(settings.peakCounts[drawn.settingsIndex], SpectrumBandData::peaksPerTrace);
        const auto& peaks = band.tracePeaks[static_cast<size_t>(drawn.trace)];
        for (size_t k = 0; k < shown; ++k)
            if (!peaks[k].empty())
                plan.markers.push_back(
                    {kite::Color3B(colour), placePeakMarker(peaks[k], scale, plot.height, markerHeight, pinned)});
    }
    return plan;
}

HeatMapPlacement placeHeatMap(const HeatMapSprite& sprite, float k, float y0)
{
    HeatMapPlacement placement{};
    if (std::fabs(sprite.maxS) <= FLT_EPSILON && std::fabs(sprite.maxT) <= FLT_EPSILON)
        return placement;
    const float tw = sprite.texturePixels.width;
    const float th = sprite.texturePixels.height;
    placement.shown = true;
    // Texel centres, not edges, meet the plot's borders. With 512 of 1024 columns filled on a
    // sprite 1024 wide, the anchor is at 0.25 and the plot width is divided by 511, the distance
    // from the first centre to the last. Vertically the anchor is the centre of row 0, and the
    // negative scale turns the picture over so that higher rows rise from y0.
    placement.anchor = {sprite.maxS * 0.5f, 1.0f - 0.5f / th};
    placement.position = {sprite.plot.width * 0.5f, y0};
    placement.scale = {sprite.plot.width / ((sprite.maxS - 1.0f / tw) * sprite.sprite.width),
                       -k * sprite.plot.height / ((sprite.maxT - 1.0f / th) * sprite.sprite.height)};
    return placement;
}

BandSpan heatMapBandSpan(const SpectrumComputation& computation, const HardwareInfo& hardware, float plotHeight,
                         float axisBottom, float axisTop)
{
    BandSpan span;
    for (BandSlot slot : SpectrumComputation::passOrder) {
        if (!computation.shows(slot))
            continue;
        const AmplitudeRange range = hardware.*bandRanges[slotIndex(slot)];
        span.k = (range.maximum - range.minimum) / (axisTop - axisBottom);
        // For a range of -100 to 0 on an axis from -120 to 20 and a plot 140 high, k is 100/140
        // and y0 is 20. Each shown band overwrites the span, so the last one in passOrder counts.
        span.y0 = plotHeight * span.k * (range.minimum - axisBottom) / (range.maximum - range.minimum);
    }
    return span;
}
