/*
 * Turns the options and the layer's current size into lines held by one draw node, which redraw
 * empties and refills as a whole.
 */
#include "ui/views/overlay/GridLayer.h"

#include "2d/DrawNode.h"

GridLayer::GridLayer() : clip_(*this) {}

GridLayer* GridLayer::create() { return kite::Node::createNode<GridLayer>(); }

bool GridLayer::init()
{
    if (!kite::Layer::init())
        return false;
    redraw();
    return true;
}

void GridLayer::redraw()
{
    if (!drawNode_) {
        // Made on the first redraw and reused by later ones.
        drawNode_ = kite::DrawNode::create(2.0f);
        addChild(drawNode_);
    }
    drawNode_->clear();
    // The lines are fixed for this size; resizing the layer does not move them.
    const kite::Size size = getContentSize();
    const GridDrawing drawing = gridDrawing(options_, size.width, size.height);
    for (const PlotLine& line : drawing.lines)
        drawNode_->drawLine(line.from, line.to, line.colour);
    drawNode_->drawRect(drawing.border[0], drawing.border[1], drawing.border[2], drawing.border[3],
                        GridDrawing::ticColour);
}

void GridLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    // begin and end must enclose the whole visit, so that the children are clipped too.
    clip_.begin(renderer);
    kite::Layer::visit(renderer, parentTransform, parentFlags);
    clip_.end(renderer);
}
