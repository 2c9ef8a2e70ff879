/*
 * Reads every trace of a band at the two vertical cursors and leaves the results in AppState. Each
 * cursor's fractional position becomes a sample index and a remainder, from which the level is
 * interpolated and then scaled to a height in the plot. When it returns early, the earlier
 * read-out stays as it was.
 */
#include "ui/views/cursors/TraceCursors.h"

#include "state/AppState.h"

#include <cmath>

void sampleTraceCursors(AppState& state, const SpectrumBandData& band, float height)
{
    const int32_t n = band.tracePointCount;
    if (n < 2 || !state.cursors.cursorsOn || !state.cursors.verticalSelected)
        return;
    const float bottom = state.amplitudeBottom.load();
    const float top = state.amplitudeTop.load();
    // With an axis from -100 to 0 and a height of 200, scale is 2 and offset 200, so a level of
    // -60 lies at height 80.
    const float scale = height / (top - bottom);
    const float offset = -bottom * scale;
    const float last = static_cast<float>(n - 1);
    for (size_t c = 0; c < 2; ++c) {
        float f = state.cursors.positions[c] * last;
        if (f < 0.0f)
            f = 0.0f;
        else if (!(f < last))
            f = last;
        float whole = 0.0f;
        // With 5 points and a position of 0.3, f is 1.2: i is 1, t is about 0.2, and the level is
        // 0.8 of sample 1 plus 0.2 of sample 2.
        const float t = std::modf(f, &whole);
        const int32_t i = static_cast<int32_t>(whole);
        for (int32_t k = 0; k < SpectrumBandData::traceCount; ++k) {
            const TraceKind kind = static_cast<TraceKind>(k);
            const float* trace = band.trace(kind);
            // On the last sample there is no right-hand neighbour, and reading trace[i + 1] would
            // run past the points.
            const float level = i == n - 1 ? trace[i] : trace[i] * (1.0f - t) + trace[i + 1] * t;
            state.cursorValues[CursorReadout::levelPair(kind)][c] = level;
            state.cursorValues[CursorReadout::heightPair(kind)][c] = level * scale + offset;
        }
        state.cursorValues[CursorReadout::positionPair][c] = f;
        state.cursorSampleIndex[c] = i;
    }
    state.cursorSampleCount = n;
}
