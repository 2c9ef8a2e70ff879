#pragma once

#include "records/SpectrumBand.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// What the spectrum view shows: real-time traces, the waterfall, or both
// stacked. The numbers are the stored ones.
enum class ViewMode : uint8_t {
    traces = 0,
    waterfall = 1,
    both = 2,
};

// The wave a trace slot draws, and the wave whose peaks are marked (never
// the heat map). The numbers are the stored ones; a stored value past
// heatMap counts as none.
enum class TraceWave : uint8_t {
    none = 0,
    raw = 1,
    decay = 2,
    average = 3,
    maxHold = 4,
    minHold = 5,
    heatMap = 6,
};

// Raw to min hold: the waves drawn as a line, each with a colour and a peak
// count in the settings.
constexpr bool isLineWave(TraceWave w) { return w >= TraceWave::raw && w <= TraceWave::minHold; }

// A line wave's index among traceColors and peakCounts.
constexpr size_t lineWaveIndex(TraceWave w) { return static_cast<size_t>(w) - 1; }

// The spectrum view's settings. Stored whole as a 100-byte blob; reserved
// bytes are kept as they are and not interpreted.
struct SpectrumSettings {
    // Keys of the access-point and channel-utilisation tables.
    enum class SSIDSortCriteria : uint8_t {
        None = 0,
        Bssid = 1,
        Ssid = 2,
        Level = 3,
        Channel = 4,
        Protocol = 5,
        Frequency = 6,
        SeenCount = 7,
        Security = 8,
        Utilization = 9,
        Grade = 10,
        UtilizationGrade = 11,
    };
    enum class SSIDSortOrder : uint8_t { Ascending = 0, Descending = 1 };

    ViewMode viewMode = ViewMode::both;
    std::array<uint8_t, 3> reserved0{};
    SpectrumBand band = SpectrumBand::Ghz2p4;
    SubGhzRegion subGhzRegion = SubGhzRegion::Usa;
    uint8_t ssidScanOn = 1;
    uint8_t ssidScanOff = 0; // complement of ssidScanOn
    std::array<TraceWave, 3> traceWave{TraceWave::heatMap, TraceWave::none, TraceWave::none};
    std::array<uint8_t, 2> reserved1{};
    float holdTimeSeconds = 1.0f;
    float decayAmount = 2.0f;
    float averageTimeSeconds = 1.0f;
    int32_t heatMapColorScheme = 0;
    int32_t waterfallColorScheme = 0;
    int32_t reserved2 = 0;
    // Dragged freely past the amplitude axis, but held within
    // ±waterfallThresholdLimitDbm.
    float waterfallHighDbm = -37.0f;
    float waterfallLowDbm = -85.0f;
    // Raw, decay, average, max-hold and min-hold trace colours (RGB).
    std::array<std::array<uint8_t, 3>, 5> traceColors{
        {{63, 63, 213}, {255, 0, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}}};
    TraceWave peakTrace = TraceWave::none;
    // One per trace in the order of traceColors, then two for the waterfall.
    std::array<uint8_t, 7> peakCounts{5, 5, 5, 5, 5, 5, 5};
    uint8_t reserved3 = 0;
    int32_t guide24 = 3; // channel guide types
    int32_t guide5 = 8;
    int32_t guide6 = 13;
    uint8_t channelGuideExpanded = 0;
    uint8_t amplitudeZoom = 0;
    std::array<uint8_t, 2> reserved4{};
    float ssidRefreshSeconds = 30.0f; // 0 scans always
    SSIDSortCriteria ssidSortCriteria = SSIDSortCriteria::Level;
    SSIDSortOrder ssidSortOrder = SSIDSortOrder::Descending;
    SSIDSortCriteria utilizationSortCriteria = SSIDSortCriteria::UtilizationGrade;
    SSIDSortOrder utilizationSortOrder = SSIDSortOrder::Descending;
    uint8_t ssidInfoShown = 1;
    std::array<uint8_t, 3> reserved5{};
};

// How far the waterfall thresholds can be dragged either way: well beyond
// every level an instrument's axis shows (its amplitude range moved by up to
// ±99.99 dB of external attenuation and the internal steps), yet small
// enough that the span between the two stays a finite float; an infinite
// span gives the waterfall's colour scale no slope, and every texel is
// blank.
inline constexpr float waterfallThresholdLimitDbm = 300.0f;

static_assert(sizeof(SpectrumSettings) == 100);
static_assert(offsetof(SpectrumSettings, band) == 4);
static_assert(offsetof(SpectrumSettings, traceWave) == 11);
static_assert(offsetof(SpectrumSettings, holdTimeSeconds) == 16);
static_assert(offsetof(SpectrumSettings, heatMapColorScheme) == 28);
static_assert(offsetof(SpectrumSettings, waterfallHighDbm) == 40);
static_assert(offsetof(SpectrumSettings, traceColors) == 48);
static_assert(offsetof(SpectrumSettings, peakTrace) == 63);
static_assert(offsetof(SpectrumSettings, peakCounts) == 64);
static_assert(offsetof(SpectrumSettings, guide24) == 72);
static_assert(offsetof(SpectrumSettings, channelGuideExpanded) == 84);
static_assert(offsetof(SpectrumSettings, ssidRefreshSeconds) == 88);
static_assert(offsetof(SpectrumSettings, ssidSortCriteria) == 92);
static_assert(offsetof(SpectrumSettings, ssidInfoShown) == 96);
static_assert(std::is_trivially_copyable_v<SpectrumSettings>);
