#pragma once

#include "state/SpectrumBandData.h"

#include <cstddef>

class AppState;

// Where the spectrum view leaves the traces at the two vertical cursors in
// AppState's cursor read-out block (cursorValues: one pair per entry,
// cursor 0 then cursor 1): the five levels in dBm, the cursors' positions
// in samples, then the five levels as heights in the plot, in points.
// Traces are in TraceKind order.
namespace CursorReadout {
constexpr size_t levelPair(TraceKind kind) { return static_cast<size_t>(kind); }
constexpr size_t positionPair = SpectrumBandData::traceCount;
constexpr size_t heightPair(TraceKind kind) { return positionPair + 1 + static_cast<size_t>(kind); }
} // namespace CursorReadout

// Samples every trace of band at the vertical cursors of a plot height
// points high over the amplitude axis, interpolating between the two
// points around each cursor, and writes the read-out block: the sample
// index below each cursor, the band's point count, the levels, positions
// and heights. Nothing happens with fewer than two points or with the
// vertical cursors off. Callers hold traceMutex.
void sampleTraceCursors(AppState& state, const SpectrumBandData& band, float height);
