#include "ui/views/overlay/GridGeometry.h"

#include <cmath>

namespace {

using kite::Color4F;
using kite::Vec2;

// Spacings of one kind of division (minor or major).
struct Divisions {
    double column;    // between vertical lines, from x = 1
    double rowStart;  // first horizontal line
    double row;       // between horizontal lines
    double axisStart; // first left-edge tic with the left-axis divisions
    double axis;      // between left-edge tics
    float ticLength;  // 0 for grid lines
};

// Calls line(position) for position = start, start + step, ... below end;
// positions add up in double precision. A step that does not advance
// draws nothing, where it would otherwise never end.
template <typename Line>
void along(double start, double step, double end, Line line)
{
    if (!(end > start) || !(step > 0.0))
        return;
    for (double position = start; position < end; position += step)
        line(static_cast<float>(position));
}

class GridBuilder {
public:
    GridBuilder(const GridOptions& options, float width, float height, std::vector<PlotLine>& lines)
        : options_(options), w_(width), h_(height), lines_(lines)
    {}

    void gridLines(const Divisions& d, Color4F colour)
    {
        if (options_.hasHorizontalLines())
            along(d.rowStart, d.row, h_ - 1.0, [&](float y) { add({1.0f, y}, {w_ - 1.0f, y}, colour); });
        if (options_.hasVerticalLines())
            along(1.0, d.column, w_ - 1.0, [&](float x) { add({x, 1.0f}, {x, h_ - 1.0f}, colour); });
    }

    // Marks on the bottom and left edges (i = 0), the centre (1) and the
    // top and right edges (2), pointing inward, straddling the centre.
    void tics(const Divisions& d)
    {
        const float length = d.ticLength;
        const Color4F colour = GridDrawing::ticColour;
        for (int i = 0; i < 3; ++i) {
            const float before = i != 0 ? length : 0.0f;
            const float after = i != 2 ? length : 0.0f;
            if (i != 1) {
                const float y = static_cast<float>((h_ - 2.0) * i * 0.5 + 1.0);
                along(1.0, d.column, w_ - 1.0, [&](float x) { add({x, y - before}, {x, y + after}, colour); });
            }
            if (i == 1 && !options_.hasCrosshairs())
                continue;
            if (i == 0 && leftAxis()) {
                along(d.axisStart, d.axis, h_ - 1.0, [&](float y) { add({1.0f, y}, {1.0f + length, y}, colour); });
            } else {
                const float x = static_cast<float>((w_ - 2.0) * i * 0.5 + 1.0);
                along(d.rowStart, d.row, h_ - 1.0, [&](float y) { add({x - before, y}, {x + after, y}, colour); });
            }
        }
    }

    void crosshair() { add({w_ * 0.5f, 1.0f}, {w_ * 0.5f, h_ - 1.0f}, GridDrawing::ticColour); }

    // Custom divisions replace the fixed 8 major and 40 minor rows.
    bool custom() const { return !options_.isFixedDivisions() && options_.rowSpacing() > 0.2f; }
    bool leftAxis() const { return custom() && options_.isLeftAxisDivisionsEnabled(); }

private:
    void add(Vec2 from, Vec2 to, Color4F colour) { lines_.push_back({from, to, colour}); }

    const GridOptions& options_;
    float w_;
    float h_;
    std::vector<PlotLine>& lines_;
};

} // namespace

GridDrawing gridDrawing(const GridOptions& options, float width, float height)
{
    GridDrawing drawing;
    GridBuilder builder(options, width, height, drawing.lines);
    const double w = width;
    const double h = height;
    Divisions minor{(w - 2.0) / 50.0, 1.0, (h - 2.0) / 40.0, 1.0, (h - 2.0) / 40.0, 2.0f};
    Divisions major{(w - 2.0) / 10.0, 1.0, 0.125 * (h - 2.0), 1.0, 0.125 * (h - 2.0), 4.0f};
    if (builder.custom()) {
        const double row = std::fabs(options.rowSpacing());
        const double axis = std::fabs(options.leftAxisSpacing());
        major.rowStart = minor.rowStart = options.rowStart();
        major.axisStart = minor.axisStart = options.leftAxisStart();
        major.row = row;
        minor.row = row / 5.0;
        major.axis = axis;
        minor.axis = axis / 5.0;
    }
    if (options.hasMinorGrid())
        builder.gridLines(minor, GridDrawing::minorGridColour);
    if (options.hasMajorGrid())
        builder.gridLines(major, GridDrawing::majorGridColour);
    if (options.hasMinorTics())
        builder.tics(minor);
    if (options.hasMajorTics())
        builder.tics(major);
    if (options.hasCrosshairs())
        builder.crosshair();
    drawing.border = {Vec2{1.0f, 1.0f}, Vec2{width - 1.0f, 1.0f}, Vec2{width - 1.0f, height - 1.0f},
                      Vec2{1.0f, height - 1.0f}};
    return drawing;
}
