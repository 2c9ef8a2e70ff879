#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PowerChannel;

// The power view's traces as plain data: vertex lists made once per
// arriving trace, the fading of older traces, the rolling layout and the
// levels under the two power cursors. Vertices are flat (x, y) pairs in
// points; y is the level in dBm until mapped.
namespace power {

// Traces of at most this many samples are smoothed with the spline.
constexpr size_t smoothedLimit = 400;
// The shortest persistence time the view allows: one trace of 0.1 s.
constexpr float minimumPersistenceSeconds = 1 * 0.1f;

// A trace's vertices across width: none below two samples, the samples
// themselves above the limit, otherwise four spline points per segment
// (straightened where the curve overshoots its ends by more than 10 %)
// and a closing vertex, 4 (N - 1) + 1 in all.
std::vector<float> traceVertices(const std::vector<float>& samples, float width);

// Turns the channel's new samples into vertices and clears its flag:
// the newest rollPoints samples of the rolling list, or every raw trace
// not yet processed (each with opacity 1).
void processTraces(PowerChannel& channel, bool rolling, int32_t rollPoints, float width);

// Alpha a trace loses over the time since the last drawn frame: none for a
// single trace.
float fadeStep(float sinceDrawnSeconds, float persistenceSeconds, size_t traces);

// The fade steps with the traces: each arriving trace draws a frame, and
// the fade moves on in those frames. Once a trace is late (half a trace
// period past its time), the fade's last steps are drawn on their own, at
// most this many a second.
constexpr float fadeStepsPerSecond = 20.0f;
constexpr float lateTraceShare = 1.5f;
constexpr float longestTracePeriodSeconds = 1.0f;
// Whether a frame is due for the fade alone, sinceTrace seconds after the
// last trace arrived and sinceDrawn after the view was last drawn.
bool fadeStepDue(float sinceTraceSeconds, float sinceDrawnSeconds, float tracePeriodSeconds);

// One trace to draw: its index in processedHistory and its opacity.
struct Draw {
    size_t trace;
    float alpha;
};
struct Fade {
    std::vector<Draw> draws;
    size_t faded = 0; // traces from the oldest up to the last fully faded one
};
// The persistence draw of one frame: the visible traces of two vertices
// or more, oldest first; then the newest trace is set to full opacity and
// the others lose step. After drawing, dropFaded erases the faded traces
// from the three lists together.
Fade fadeTraces(PowerChannel& channel, float step);
void dropFaded(PowerChannel& channel, size_t faded);

// Level to height: ky = height / (maximum - minimum); the channel's offset
// (dB) is added to every level drawn and read out.
struct LevelMapping {
    float ky;
    float minimum;
    float offsetDb;
    float y(float level) const { return (level + offsetDb) * ky - ky * minimum; }
    // The translation that carries the offset in the model-view matrix.
    float offsetY() const { return offsetDb * ky; }
};
LevelMapping levelMapping(float height, float minimum, float maximum, float offsetDb);

// The rolling draw: the m newest levels at step width / (C - 1), the
// newest at the right edge, growing in from the right while fewer than C.
std::vector<float> rollingVertices(const std::vector<float>& processed, int32_t rollPoints, float width);

struct CursorReading {
    std::array<float, 2> level{};  // dBm, offset included
    std::array<float, 2> height{}; // points
    std::array<int32_t, 2> sample{};
    int32_t count = 0;
};
// The levels under the cursors at fractions of the width, read from drawn
// vertices (x ascending) with the view's horizontal scale and shift; the
// sample under a screen x comes from the vertices' own first and last x,
// so a rolling buffer still filling reads the sample drawn there. False
// for fewer than two vertices (the previous reading stays).
bool readCursors(CursorReading& reading, const std::vector<float>& vertices, std::array<float, 2> fractions,
                 float width, float scale, float shift, const LevelMapping& mapping);

} // namespace power
