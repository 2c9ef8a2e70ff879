#pragma once

#include "base/Types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

class AppState;

// The read-out labels along the bottom strip, in the order the scene lays
// them out: the scale pair, the cursor pair, the waterfall-time pair, the
// three level pairs, then the trigger.
enum class Readout : size_t {
    AmplitudeScale,
    TimeScale,
    CursorX,
    CursorXDelta,
    WaterfallTime,
    WaterfallTimeDelta,
    Level1,
    LevelDelta1,
    Level2,
    LevelDelta2,
    Level3,
    LevelDelta3,
    Trigger,
};
inline constexpr size_t readoutCount = 13;

// What one frame changes on one label; an empty field leaves it as it was.
struct ReadoutChange {
    std::optional<std::string> text;
    std::optional<kite::Color4B> colour;
};

struct ReadoutChanges {
    std::array<ReadoutChange, readoutCount> labels;
    ReadoutChange& operator[](Readout r) { return labels[static_cast<size_t>(r)]; }
    const ReadoutChange& operator[](Readout r) const { return labels[static_cast<size_t>(r)]; }
};

// Which labels are on screen (opacity above zero) this frame.
using ReadoutsShown = std::array<bool, readoutCount>;

// The plot the cursors measure in, in points: the visible width and the
// height above the menu bar, each less the plot's one-point frame.
struct ReadoutPlot {
    float width = 0.0f;
    float height = 0.0f;
};

// The texts and colours of the read-outs for the state's settings, the
// cursor positions and the levels the views left at the cursors. Reads the
// state without its locks, as the frame does.
ReadoutChanges computeReadouts(const AppState& state, const ReadoutsShown& shown, ReadoutPlot plot);

// The band edges in MHz the frequency read-outs span for a band and sub-GHz
// region (their stored values).
struct BandEdges {
    double startMHz;
    double stopMHz;
};
BandEdges readoutBandEdges(int band, int subGhzRegion);
