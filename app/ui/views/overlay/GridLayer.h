/*
 * Holds the grid's settings and redraws as they change. A setter hands its value to the options,
 * which report whether it differs from the stored one, and apply redraws at once if it does.
 * Several changed settings in a row therefore each rebuild the whole geometry.
 */
#pragma once

#include "2d/Layer.h"
#include "ui/views/common/PlotClip.h"
#include "ui/views/overlay/GridGeometry.h"

namespace kite {
class DrawNode;
}

// The graticule under a plot's traces, clipped to the plot. The geometry
// is rebuilt only when a setting changes or the owner calls redraw after
// sizing the layer.
class GridLayer : public kite::Layer {
public:
    static GridLayer* create();

    bool init() override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    using kite::Layer::visit;

    void redraw();

    // Crosshairs start out on, so setCrosshairs(true) on a new layer changes nothing and does not
    // redraw.
    void setCrosshairs(bool on) { apply(options_.setCrosshairs(on)); }
    void setMajorTics(bool on) { apply(options_.setMajorTics(on)); }
    void setMinorTics(bool on) { apply(options_.setMinorTics(on)); }
    void setMajorGrid(bool on) { apply(options_.setMajorGrid(on)); }
    void setMinorGrid(bool on) { apply(options_.setMinorGrid(on)); }
    void setHorizontalLines(bool on) { apply(options_.setHorizontalLines(on)); }
    void setVerticalLines(bool on) { apply(options_.setVerticalLines(on)); }
    void setLeftAxisDivisionsEnabled(bool on) { apply(options_.setLeftAxisDivisionsEnabled(on)); }
    void setFixedDivisions(bool on) { apply(options_.setFixedDivisions(on)); }
    void setRowDivisions(float start, float spacing) { apply(options_.setRowDivisions(start, spacing)); }
    void setLeftAxisDivisions(float start, float spacing) { apply(options_.setLeftAxisDivisions(start, spacing)); }

    const GridOptions& options() const { return options_; }
    kite::DrawNode* drawNode() const { return drawNode_; }

protected:
    friend class kite::Node;
    GridLayer();
    ~GridLayer() override = default;

private:
    // Takes the result of an options setter, which has already stored the value when this runs, so
    // redraw sees it.
    void apply(bool changed)
    {
        if (changed)
            redraw();
    }

    GridOptions options_;
    // Null until the first redraw; the layer's child list keeps it alive.
    kite::DrawNode* drawNode_ = nullptr;
    PlotClip clip_;
};
