/*
 * Checks the lines and the border that gridDrawing() computes from GridOptions and a plot size,
 * without drawing anything. The geometry tests split the lines by colour with linesIn(), then
 * either reduce grid lines to their coordinates for comparison with steps() or look up single tics
 * by their end points with hasLine(). The border lies one point inside the plot, so a 502 by 322
 * plot has a round 500 by 320 area from (1, 1) to (501, 321).
 */
#include "ui/views/overlay/GridGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using kite::Color4F;

// Colour alone tells minor grid, major grid and tic lines apart here, and the crosshair shares the
// tic colour. The order of the drawing is kept, so comparisons with steps() also check that the
// lines come in ascending order.
std::vector<PlotLine> linesIn(const GridDrawing& drawing, const Color4F& colour)
{
    std::vector<PlotLine> found;
    std::copy_if(drawing.lines.begin(), drawing.lines.end(), std::back_inserter(found),
                 [&](const PlotLine& line) { return line.colour == colour; });
    return found;
}

// The x of every full-height vertical line (across: false) or the y of
// every full-width horizontal line (across: true) of a list.
std::vector<float> positions(const std::vector<PlotLine>& lines, bool across)
{
    std::vector<float> found;
    for (const PlotLine& line : lines) {
        // Swapping x and y turns a horizontal line into a vertical one, so one test serves both
        // directions.
        const kite::Vec2 from = across ? kite::Vec2(line.from.y, line.from.x) : line.from;
        const kite::Vec2 to = across ? kite::Vec2(line.to.y, line.to.x) : line.to;
        // A grid line starts on the border at 1 and runs past 300, which tics of 2 or 4 points do
        // not. The limit ties this helper to plots of about 502 by 322; a smaller one would give
        // an empty list.
        if (from.x == to.x && from.y == 1.0f && to.y > 300.0f)
            found.push_back(from.x);
    }
    return found;
}

std::vector<float> verticalXs(const std::vector<PlotLine>& lines) { return positions(lines, false); }

std::vector<float> horizontalYs(const std::vector<PlotLine>& lines) { return positions(lines, true); }

std::vector<float> steps(float start, float step, int count)
{
    std::vector<float> values;
    // Each value comes from its index, so no rounding error builds up along the list.
    for (int k = 0; k < count; ++k)
        values.push_back(start + step * static_cast<float>(k));
    return values;
}

bool hasLine(const std::vector<PlotLine>& lines, float x0, float y0, float x1, float y1)
{
    return std::any_of(lines.begin(), lines.end(), [&](const PlotLine& line) {
        return line.from.x == x0 && line.from.y == y0 && line.to.x == x1 && line.to.y == y1;
    });
}

TEST(GridGeometryTest, DefaultGraticuleOfA502By322Plot)
{
    const GridDrawing drawing = gridDrawing(GridOptions{}, 502.0f, 322.0f);
    const std::vector<PlotLine> minor = linesIn(drawing, GridDrawing::minorGridColour);
    const std::vector<PlotLine> major = linesIn(drawing, GridDrawing::majorGridColour);
    // The minor list holds x = 51 as well: a major line is added to the minor one there, not put
    // in its place. The last minor line is at 491, since 501 is the border.
    EXPECT_EQ(verticalXs(minor), steps(1, 10, 50)) << "x = 1, 11, ..., 491";
    EXPECT_EQ(verticalXs(major), steps(1, 50, 10)) << "x = 1, 51, ..., 451";
    EXPECT_EQ(horizontalYs(major), steps(1, 40, 8)) << "y = 1, 41, ..., 281";
    EXPECT_EQ(horizontalYs(minor), steps(1, 8, 40));

    const std::vector<PlotLine> tics = linesIn(drawing, GridDrawing::ticColour);
    // Minor tics, 2 points: bottom, top, left, right and both sides of the centre.
    EXPECT_TRUE(hasLine(tics, 11, 1, 11, 3));
    EXPECT_TRUE(hasLine(tics, 11, 319, 11, 321));
    EXPECT_TRUE(hasLine(tics, 1, 9, 3, 9));
    EXPECT_TRUE(hasLine(tics, 499, 9, 501, 9));
    EXPECT_TRUE(hasLine(tics, 249, 9, 253, 9));
    // Major tics, 4 points.
    EXPECT_TRUE(hasLine(tics, 51, 1, 51, 5));
    EXPECT_TRUE(hasLine(tics, 51, 317, 51, 321));
    EXPECT_TRUE(hasLine(tics, 1, 41, 5, 41));
    EXPECT_TRUE(hasLine(tics, 497, 41, 501, 41));
    EXPECT_TRUE(hasLine(tics, 247, 41, 255, 41));
    EXPECT_FALSE(hasLine(tics, 249, 1, 249, 3)) << "no column tics along the centre";
    EXPECT_TRUE(hasLine(tics, 251, 1, 251, 321)) << "the crosshair";
    // Column tics (50 + 10 on each edge), row tics (40 + 8 on three lines), crosshair.
    EXPECT_EQ(tics.size(), 2U * 60U + 3U * 48U + 1U);

    EXPECT_EQ(drawing.border[0], kite::Vec2(1, 1));
    EXPECT_EQ(drawing.border[2], kite::Vec2(501, 321));
}

TEST(GridGeometryTest, CustomRowDivisionsAndTheirFallbacks)
{
    GridOptions options;
    options.setFixedDivisions(false);
    options.setRowDivisions(0.0f, 50.0f);
    GridDrawing drawing = gridDrawing(options, 502.0f, 322.0f);
    // Custom rows count from the given start in plot coordinates, without the one-point inset of
    // the default rows: 0, 50, ..., 300, as 350 would be past 321. Minor rows lie at a fifth of
    // the spacing, so 0, 10, ..., 320 makes 33.
    EXPECT_EQ(horizontalYs(linesIn(drawing, GridDrawing::majorGridColour)), steps(0, 50, 7));
    EXPECT_EQ(horizontalYs(linesIn(drawing, GridDrawing::minorGridColour)), steps(0, 10, 33));

    // The spacing itself must be above 0.2: a negative row spacing, a tiny
    // one or fixed divisions give the default rows.
    const std::pair<float, bool> fallbacks[] = {{-50.0f, false}, {0.2f, false}, {50.0f, true}};
    for (auto [spacing, fixed] : fallbacks) {
        GridOptions fallback = options;
        fallback.setRowDivisions(0.0f, spacing);
        fallback.setFixedDivisions(fixed);
        drawing = gridDrawing(fallback, 502.0f, 322.0f);
        EXPECT_EQ(horizontalYs(linesIn(drawing, GridDrawing::majorGridColour)), steps(1, 40, 8)) << spacing;
    }
}

TEST(GridGeometryTest, LeftAxisTicsFollowTheirOwnDivisions)
{
    GridOptions options;
    options.setFixedDivisions(false);
    options.setRowDivisions(0.0f, 50.0f);
    options.setLeftAxisDivisions(5.0f, -100.0f); // used by its absolute value
    options.setLeftAxisDivisionsEnabled(true);
    const std::vector<PlotLine> tics = linesIn(gridDrawing(options, 502.0f, 322.0f), GridDrawing::ticColour);
    // Major tics count from 5 in steps of 100, which gives 105; minor ones take a fifth of that,
    // so the first after 5 is at 25.
    EXPECT_TRUE(hasLine(tics, 1, 105, 5, 105));
    EXPECT_TRUE(hasLine(tics, 1, 25, 3, 25));
    EXPECT_FALSE(hasLine(tics, 1, 50, 5, 50));
    EXPECT_TRUE(hasLine(tics, 497, 50, 501, 50)) << "the right edge keeps the rows";

    options.setLeftAxisDivisions(5.0f, 0.0f);
    const std::vector<PlotLine> none = linesIn(gridDrawing(options, 502.0f, 322.0f), GridDrawing::ticColour);
    // A horizontal line of the tic colour that starts at x = 1 can be nothing but a left tic:
    // column tics at x = 1 are vertical, and so is the crosshair.
    EXPECT_FALSE(std::any_of(none.begin(), none.end(), [](const PlotLine& l) {
        return l.from.x == 1 && l.from.y == l.to.y;
    })) << "a zero spacing draws no left tics instead of looping for ever";
}

TEST(GridGeometryTest, SwitchesAndTinyPlots)
{
    GridOptions options;
    options.setHorizontalLines(false);
    GridDrawing drawing = gridDrawing(options, 502.0f, 322.0f);
    EXPECT_TRUE(horizontalYs(linesIn(drawing, GridDrawing::majorGridColour)).empty());
    EXPECT_TRUE(hasLine(linesIn(drawing, GridDrawing::ticColour), 1, 41, 5, 41)) << "row tics stay";

    options.setMinorGrid(false);
    options.setMajorGrid(false);
    options.setMinorTics(false);
    options.setMajorTics(false);
    options.setCrosshairs(false);
    EXPECT_TRUE(gridDrawing(options, 502.0f, 322.0f).lines.empty()) << "only the border is left";

    // The inset takes one point from each side, so a 2 by 2 plot has a border of no size at (1,
    // 1), and its centre is x = 1 too.
    const GridDrawing tiny = gridDrawing(GridOptions{}, 2.0f, 2.0f);
    for (const PlotLine& line : tiny.lines)
        EXPECT_EQ(line.from.x, 1.0f) << "only the crosshair of a 2-point plot";
    EXPECT_EQ(tiny.border[2], kite::Vec2(1, 1));
}

TEST(GridGeometryTest, SettersTellWhetherAValueChanged)
{
    GridOptions options;
    EXPECT_FALSE(options.setCrosshairs(true));
    EXPECT_TRUE(options.setCrosshairs(false));
    EXPECT_FALSE(options.setCrosshairs(false));
    EXPECT_FALSE(options.setRowDivisions(0.0f, 400.0f));
    EXPECT_TRUE(options.setRowDivisions(0.0f, 50.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares unequal even to itself, so a plain comparison of old and new value reports the
    // same pair as changed both times.
    EXPECT_TRUE(options.setLeftAxisDivisions(nan, 1.0f));
    EXPECT_TRUE(options.setLeftAxisDivisions(nan, 1.0f)) << "NaN always counts as a change";
}

} // namespace
