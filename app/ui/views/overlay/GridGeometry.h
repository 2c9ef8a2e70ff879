#pragma once

#include "base/Types.h"
#include "base/Vec2.h"
#include "ui/views/common/PlotLine.h"

#include <array>
#include <vector>

// What the graticule of a plot shows. The setters store a value and tell
// whether it changed, so that the grid layer redraws only then.
class GridOptions {
public:
    bool setCrosshairs(bool on) { return store(crosshairs_, on); }
    bool setMajorTics(bool on) { return store(majorTics_, on); }
    bool setMinorTics(bool on) { return store(minorTics_, on); }
    bool setMajorGrid(bool on) { return store(majorGrid_, on); }
    bool setMinorGrid(bool on) { return store(minorGrid_, on); }
    bool setHorizontalLines(bool on) { return store(horizontalLines_, on); }
    bool setVerticalLines(bool on) { return store(verticalLines_, on); }
    bool setLeftAxisDivisionsEnabled(bool on) { return store(leftAxisDivisions_, on); }
    bool setFixedDivisions(bool on) { return store(fixedDivisions_, on); }
    // Row lines from start (points above the bottom) every spacing points,
    // used unless the divisions are fixed; NaN always counts as a change.
    bool setRowDivisions(float start, float spacing) { return store(rowStart_, rowSpacing_, start, spacing); }
    // The same for the tic marks of the left edge.
    bool setLeftAxisDivisions(float start, float spacing)
    {
        return store(leftAxisStart_, leftAxisSpacing_, start, spacing);
    }

    bool hasCrosshairs() const { return crosshairs_; }
    bool hasMajorTics() const { return majorTics_; }
    bool hasMinorTics() const { return minorTics_; }
    bool hasMajorGrid() const { return majorGrid_; }
    bool hasMinorGrid() const { return minorGrid_; }
    bool hasHorizontalLines() const { return horizontalLines_; }
    bool hasVerticalLines() const { return verticalLines_; }
    bool isLeftAxisDivisionsEnabled() const { return leftAxisDivisions_; }
    bool isFixedDivisions() const { return fixedDivisions_; }
    float rowStart() const { return rowStart_; }
    float rowSpacing() const { return rowSpacing_; }
    float leftAxisStart() const { return leftAxisStart_; }
    float leftAxisSpacing() const { return leftAxisSpacing_; }

private:
    static bool store(bool& field, bool value)
    {
        const bool changed = field != value;
        field = value;
        return changed;
    }
    static bool store(float& start, float& spacing, float newStart, float newSpacing)
    {
        const bool changed = !(start == newStart && spacing == newSpacing);
        start = newStart;
        spacing = newSpacing;
        return changed;
    }

    bool crosshairs_ = true;
    bool majorTics_ = true;
    bool minorTics_ = true;
    bool majorGrid_ = true;
    bool minorGrid_ = true;
    bool horizontalLines_ = true;
    bool verticalLines_ = true;
    bool leftAxisDivisions_ = false;
    bool fixedDivisions_ = true;
    float rowStart_ = 0.0f;
    float rowSpacing_ = 400.0f;
    float leftAxisStart_ = 0.0f;
    float leftAxisSpacing_ = 400.0f;
};

// The graticule of a width x height plot: minor then major grid lines, the
// minor then major tic marks pointing inward from the edges and straddling
// the centre line, the vertical centre line, and the border one point
// inside the frame (corners counter-clockwise from the bottom left).
struct GridDrawing {
    static constexpr kite::Color4F ticColour{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr kite::Color4F majorGridColour{0.15f, 0.15f, 0.15f, 1.0f};
    static constexpr kite::Color4F minorGridColour{0.1f, 0.1f, 0.1f, 1.0f};

    std::vector<PlotLine> lines;
    std::array<kite::Vec2, 4> border;
};

GridDrawing gridDrawing(const GridOptions& options, float width, float height);
