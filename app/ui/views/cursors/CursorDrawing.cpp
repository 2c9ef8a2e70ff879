/*
 * Builds the cursor lines of a plot as geometry, without drawing them. cursorLineGroups picks the
 * colours and hands the selected and then the other cursor of each shown pair to CursorLines,
 * which files lines and trace strokes into one list per cursor; cursorLines joins those lists into
 * one. Cursor positions are fractions and are scaled to the plot here, while the stored cursor
 * values are taken as heights unscaled.
 */
#include "ui/views/cursors/CursorDrawing.h"

#include "state/AppState.h"
#include "ui/views/cursors/TraceCursors.h"
#include "ui/views/spectrum/SpectrumDrawing.h"

namespace {

using kite::Color3B;
using kite::Color4F;

Color4F colourOf(const std::array<uint8_t, 3>& rgb) { return Color4F(Color3B(rgb[0], rgb[1], rgb[2]), 1.0f); }

struct CursorColours {
    Color4F main;
    // Used only for the horizontal pair of the waterfall.
    Color4F time;
};

CursorColours coloursOf(const AppState& state, Color3B layerColour)
{
    if (state.commonSettings.displayMode == DisplayMode::spectrum)
        return {Color4F(Color3B(255, 255, 130), 1.0f), Color4F(Color3B(0, 255, 255), 1.0f)};
    const Color4F layer(layerColour, 1.0f);
    switch (state.powerSettings.selectedChannel) {
    case 0:
        return {colourOf(state.liveChannel.settings.color), layer};
    case 1:
        return {colourOf(state.referenceChannel.settings.color), layer};
    default:
        return {layer, layer};
    }
}

// Holds references to the state and the plot, so it must not outlive either. vertical and
// horizontal set group_ before they add anything, and add files each line under it.
class CursorLines {
public:
    CursorLines(const AppState& state, const CursorPlot& plot) : state_(state), plot_(plot) {}

    void vertical(size_t cursor, bool solid, Color4F colour)
    {
        group_ = cursor == selectedCursor(state_.cursors) ? CursorLineGroup::verticalSelected
                                                          : CursorLineGroup::verticalOther;
        const float x = state_.cursors.positions[CursorPairs::vertical + cursor] * plot_.width;
        const float h = plot_.height;
        // A dashed line is 40 steps, each drawn for its first 0.66: with h = 400 the first dash
        // runs from 0 to 6.6 and the second from 10 to 16.6.
        if (solid)
            add({x, 0.0f}, {x, h}, colour);
        else
            for (int i = 0; i < 40; ++i)
                add({x, static_cast<float>(i) * h / 40.0f}, {x, (static_cast<float>(i) + 0.66f) * h / 40.0f}, colour);
        // Runs while group_ still names this cursor, so its strokes land in the same list as its
        // line.
        marks(cursor, x, colour);
    }

    void horizontal(size_t pair, size_t cursor, bool solid, Color4F colour)
    {
        group_ = cursor == selectedCursor(state_.cursors) ? CursorLineGroup::horizontalSelected
                                                          : CursorLineGroup::horizontalOther;
        const float y = state_.cursors.positions[pair + cursor] * plot_.height;
        const float w = plot_.width;
        // The same dash pattern in 50 steps: with w = 500 the last dash runs from 490 to 496.6,
        // short of the right edge.
        if (solid)
            add({0.0f, y}, {w, y}, colour);
        else
            for (int i = 0; i < 50; ++i)
                add({static_cast<float>(i) * w / 50.0f, y}, {(static_cast<float>(i) + 0.66f) * w / 50.0f, y}, colour);
    }

    CursorLineGroups lines;

private:
    // Strokes m = width / 50 wide where the traces cross a vertical cursor.
    void marks(size_t cursor, float x, Color4F cursorColour)
    {
        if (plot_.waterfall())
            return;
        // Half the stroke's width, as it extends to both sides of the cursor: a plot 500 wide
        // gives 5, so a stroke 10 wide.
        const float half = plot_.width / 50.0f / 2.0f;
        const auto stroke = [&](TraceKind kind, Color4F colour) {
            // The stored value must already be a height in the plot's points, since nothing scales
            // it here.
            const float y = state_.cursorValues[CursorReadout::heightPair(kind)][cursor];
            add({x - half, y}, {x + half, y}, colour);
        };
        if (!plot_.frequencyCursors) {
            stroke(TraceKind::Raw, cursorColour);
            return;
        }
        // A chosen entry without a drawn trace is skipped. The colour is found by the trace's own
        // settingsIndex, not by its place in traceWave.
        for (TraceWave kind : state_.spectrumSettings.traceWave)
            if (const DrawnTrace* drawn = drawnTraceOf(kind))
                stroke(drawn->trace, colourOf(state_.spectrumSettings.traceColors[drawn->settingsIndex]));
    }

    void add(kite::Vec2 from, kite::Vec2 to, Color4F colour)
    {
        lines[static_cast<size_t>(group_)].push_back({from, to, colour});
    }

    const AppState& state_;
    const CursorPlot& plot_;
    CursorLineGroup group_ = CursorLineGroup::verticalSelected;
};

} // namespace

std::vector<PlotLine> cursorLines(const AppState& state, const CursorPlot& plot, Color3B layerColour)
{
    std::vector<PlotLine> all;
    // Joined in the order of CursorLineGroup, so the vertical pair's lines come before the
    // horizontal pair's.
    for (std::vector<PlotLine>& group : cursorLineGroups(state, plot, layerColour))
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

CursorLineGroups cursorLineGroups(const AppState& state, const CursorPlot& plot, Color3B layerColour)
{
    const CursorSettings& cursors = state.cursors;
    if (!cursors.cursorsOn)
        return {};
    const CursorColours colours = coloursOf(state, layerColour);
    const size_t selected = selectedCursor(cursors);
    CursorLines lines(state, plot);
    if (showsVerticalCursors(cursors, plot)) {
        lines.vertical(selected, true, colours.main);
        lines.vertical(1 - selected, false, colours.main);
    }
    if (showsHorizontalCursors(cursors, plot)) {
        const size_t pair = horizontalPairOf(plot);
        const Color4F colour = plot.waterfall() ? colours.time : colours.main;
        lines.horizontal(pair, selected, true, colour);
        lines.horizontal(pair, 1 - selected, false, colour);
    }
    // A member is not moved implicitly on return, so the explicit move saves copying the lists.
    return std::move(lines.lines);
}
