#pragma once

#include "base/Types.h"
#include "ui/views/common/PlotLine.h"
#include "ui/views/cursors/CursorDrag.h"

#include <vector>

class AppState;

// The cursor lines of a plot: the selected cursor of each shown pair solid,
// the other dashed (40 dashes down, 50 across), and under each vertical
// cursor of the spectrum a short stroke where each chosen trace crosses
// it (the power plot: where its trace does). Nothing while the cursors are
// off. layerColour serves outside the spectrum display and for a power
// cursor channel other than live or reference.
std::vector<PlotLine> cursorLines(const AppState& state, const CursorPlot& plot, kite::Color3B layerColour);
