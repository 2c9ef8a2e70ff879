#pragma once

#include "base/Size.h"
#include "base/Types.h"
#include "base/Vec2.h"
#include "records/CommonSettings.h"
#include "records/SpectrumSettings.h"
#include "state/PeakMarker.h"
#include "state/SpectrumBandData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct HardwareInfo;
class SpectrumComputation;

// A trace the spectrum view draws: the value that chooses it in a trace
// slot of SpectrumSettings, its bit among the trace flags, where it is
// stored, and its index among the settings' colours and peak counts
// (raw, decay, average, max hold, min hold).
struct DrawnTrace {
    TraceWave slotKind;
    uint8_t flag;
    TraceKind trace;
    size_t settingsIndex;
};

// In drawing order: raw, decay, max hold, min hold, average.
inline constexpr std::array<DrawnTrace, 5> drawnTraces{{
    {TraceWave::raw, 0x02, TraceKind::Raw, 0},
    {TraceWave::decay, 0x04, TraceKind::Decay, 1},
    {TraceWave::maxHold, 0x10, TraceKind::MaxHold, 3},
    {TraceWave::minHold, 0x20, TraceKind::MinHold, 4},
    {TraceWave::average, 0x08, TraceKind::Average, 2},
}};
inline constexpr uint8_t heatMapFlag = 0x01;

// The trace of a slot value, or null for none, the heat map or a value
// outside the kinds.
const DrawnTrace* drawnTraceOf(TraceWave slotKind);

// The trace flags of three slots: bits 0 to 5 from the slots, bits 6 and 7
// kept from previous.
uint8_t traceFlagsOf(const std::array<TraceWave, 3>& slots, uint8_t previous);

// What shaped the traces last frame; a change redraws them. The axis starts
// unknown (NaN), so the first test always finds a change.
class TraceDrawCache {
public:
    TraceDrawCache();

    // True when a slot, the dots switch or the axis differs from the last
    // values; then the flags are recomputed and the values kept.
    bool update(const std::array<TraceWave, 3>& slots, TraceStyle style, float axisBottom, float axisTop);
    uint8_t flags() const { return flags_; }

private:
    std::array<TraceWave, 3> slots_{};
    TraceStyle style_ = TraceStyle::lines;
    float bottom_;
    float top_;
    uint8_t flags_ = 0;
};

// From trace values to plot points: x = i x xStep, y = level x scale + offset.
struct TraceScale {
    float xStep;
    float scale;
    float offset;
};
// For count points across a width x height plot over the axis bottom..top.
TraceScale traceScale(int32_t count, float width, float height, float axisBottom, float axisTop);

// Where a peak marker goes: standing on its peak (anchor at its bottom
// centre) or, when pinned or when it would reach above the plot, hanging
// from the top edge.
struct MarkerPlacement {
    kite::Vec2 anchor;
    kite::Vec2 position;
};
MarkerPlacement placePeakMarker(const PeakMarker& peak, const TraceScale& scale, float plotHeight, float markerHeight,
                                bool pinned);

// What one redraw of a band puts in the trace draw node and the marker
// pool: each chosen trace in drawing order as a polyline (or dots) of its
// colour, then the markers of its peak list, so the raw trace's markers
// take the first pool entries.
struct PlannedTrace {
    TraceKind trace;
    kite::Color4F colour;
    std::vector<kite::Vec2> points;
};
struct PlannedMarker {
    kite::Color3B colour;
    MarkerPlacement placement;
};
struct TracePlan {
    std::vector<PlannedTrace> traces;
    std::vector<PlannedMarker> markers;
};
// For the band's tracePointCount points (nothing below two) across a plot
// over the axis; markerHeight is a marker's height on screen. A trace's
// markers hang from the top edge when it is the settings' measured trace.
TracePlan planTraces(const SpectrumBandData& band, const SpectrumSettings& settings, uint8_t flags, kite::Size plot,
                     float axisBottom, float axisTop, float markerHeight);

// How a heat-map sprite covers the plot: the used columns (less one texel)
// span the width, row 0 sits at the height of the band's lowest level and
// the texture is flipped so the rows rise with the level.
struct HeatMapSprite {
    kite::Size plot;          // the layer's content size
    kite::Size sprite;        // the sprite's content size
    kite::Size texturePixels; // the texture's size in pixels
    float maxS;               // used part of the texture
    float maxT;
};
struct HeatMapPlacement {
    bool shown; // false while nothing was uploaded (hidden by opacity)
    kite::Vec2 anchor;
    kite::Vec2 position;
    kite::Vec2 scale;
};
// k is the band's level span over the axis span, y0 the height of the
// band's lowest level.
HeatMapPlacement placeHeatMap(const HeatMapSprite& sprite, float k, float y0);

// k and y0 of the last shown band (2.4, 5, 6 GHz, sub-GHz) for a plot
// height points high; 1 and 0 with no band shown.
struct BandSpan {
    float k = 1.0f;
    float y0 = 0.0f;
};
BandSpan heatMapBandSpan(const SpectrumComputation& computation, const HardwareInfo& hardware, float plotHeight,
                         float axisBottom, float axisTop);
