#pragma once

#include "base/Types.h"
#include "ui/views/common/PlotLine.h"
#include "ui/views/cursors/CursorDrag.h"

#include <array>
#include <cstddef>
#include <vector>

class AppState;

// The cursor lines of a plot: the selected cursor of each shown pair solid,
// the other dashed (40 dashes down, 50 across), and under each vertical
// cursor of the spectrum a short stroke where each chosen trace crosses
// it (the power plot: where its trace does). Nothing while the cursors are
// off. layerColour serves outside the spectrum display and for a power
// cursor channel other than live or reference.
std::vector<PlotLine> cursorLines(const AppState& state, const CursorPlot& plot, kite::Color3B layerColour);

// The same lines by the cursor they draw, so that each cursor can be drawn
// on its own and a move changes only the screen it crosses: the vertical
// pair's selected and other cursor (with their trace strokes), then the
// horizontal pair's.
enum class CursorLineGroup : size_t { verticalSelected, verticalOther, horizontalSelected, horizontalOther };
inline constexpr size_t cursorLineGroupCount = 4;
using CursorLineGroups = std::array<std::vector<PlotLine>, cursorLineGroupCount>;
CursorLineGroups cursorLineGroups(const AppState& state, const CursorPlot& plot, kite::Color3B layerColour);
