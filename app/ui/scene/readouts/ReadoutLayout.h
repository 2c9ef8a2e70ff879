#pragma once

#include "records/SpectrumSettings.h"
#include "ui/scene/readouts/Readouts.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Where the read-out labels go in the strip along the bottom of the visible
// area that they share with the toolbar. The layout is plain arithmetic on
// the widths of fixed sample texts, so that the labels keep their places
// while their texts change.

// Widths of the sample texts, in points.
struct ReadoutWidths {
    float amplitude;  // "A:XX.XXdBm/div"
    float time;       // "Hz:XX.XXGHz/div"
    float trigger;    // the uncertain-trigger text
    float at;         // "@Hz: 2500 MHz"
    float deltaAt;    // "ΔHz: 2500 MHz"
    float level;      // "@dBm: -XXX.XX0dBm"
    float deltaLevel; // "ΔdBm: -XXX.XXdBm"
};

struct ReadoutInputs {
    bool spectrumView = true; // false: the power view
    ViewMode viewMode = ViewMode::both;
    bool cursorsShown = false;
    bool horizontalCursors = false;
    std::array<TraceWave, 3> traceWaves{};
    float originX = 0.0f, originY = 0.0f;
    float visibleWidth = 0.0f;
    float handleWidth = 0.0f; // the toolbar's handle, never covering the strip
    float stripHeight = 0.0f;
    bool operator==(const ReadoutInputs&) const = default;
};

struct ReadoutPlacement {
    enum class Kind : uint8_t { Untouched, Hidden, Placed };
    Kind kind = Kind::Untouched;
    float x = 0.0f;
    float y = 0.0f;
};

using ReadoutPlacements = std::array<ReadoutPlacement, readoutCount>;

ReadoutPlacements layoutReadoutStrip(const ReadoutInputs& in, const ReadoutWidths& w);

// The opacity of a placed label for the toolbar's fade: alpha 0 with the
// toolbar open, 1 with only its handle showing.
uint8_t readoutOpacity(float alpha);
