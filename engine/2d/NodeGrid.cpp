/*
 * Draws a target node and its own children, passing the result through a grid while one is
 * attached and active. The traversal updates the model-view matrix, opens the grid's capture,
 * visits the target and the children, then restores the projection before the grid draws what it
 * captured. The target and the grid are held as retained references, swapped by their setters and
 * given up in the destructor.
 */
#include "2d/NodeGrid.h"

#include "2d/GridBase.h"
#include "base/Director.h"
#include "base/RefHolding.h"

namespace kite {

NodeGrid* NodeGrid::create()
{
    return createNode<NodeGrid>();
}

NodeGrid* NodeGrid::create(const Rect& rect)
{
    NodeGrid* grid = create();
    if (grid) {
        grid->setGridRect(rect);
    }
    return grid;
}

NodeGrid::~NodeGrid()
{
    releaseAndClear(_nodeGrid);
    releaseAndClear(_gridTarget);
}

void NodeGrid::setTarget(Node* target)
{
    assignRetained(_gridTarget, target);
}

void NodeGrid::setGrid(GridBase* grid)
{
    assignRetained(_nodeGrid, grid);
}

bool NodeGrid::hasActiveGrid() const
{
    return _nodeGrid && _nodeGrid->isActive();
}

void NodeGrid::onGridBeginDraw()
{
    if (hasActiveGrid()) {
        _nodeGrid->beforeDraw();
    }
}

void NodeGrid::onGridEndDraw()
{
    if (hasActiveGrid()) {
        _nodeGrid->afterDraw(this);
    }
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible()) {
        return;
    }
    const bool dirty = (parentFlags & TRANSFORM_DIRTY_FLAG) || isTransformUpdated();
    if (dirty) {
        _modelViewTransform = transform(parentTransform);
    }
    clearTransformUpdated();
    const uint32_t flags = dirty ? TRANSFORM_DIRTY_FLAG : 0;

    Director* director = Director::getInstance();
    const ModelViewScope scope(_modelViewTransform);

    // The grid's capture replaces the projection; it comes back afterwards.
    Director::Projection savedProjection = Director::Projection::_3D;
    // Read once, so that the capture's start and end stay paired even if the grid's active state
    // changes while the children are visited.
    const bool capturing = hasActiveGrid();
    if (capturing) {
        // The children land on screen through the grid's picture, not
        // where their own draws say: the frame is drawn whole.
        director->addToFrameChange(Rect(), true);
        // Has to be saved before set2DProjection replaces it.
        savedProjection = director->getProjection();
        _nodeGrid->set2DProjection();
        _nodeGrid->beforeDraw();
    }

    if (_gridTarget) {
        _gridTarget->visit(renderer, _modelViewTransform, flags);
    }

    visitChildrenAndDraw(renderer, flags);

    if (capturing) {
        director->setProjection(savedProjection);
        _nodeGrid->afterDraw(this);
    }
}

} // namespace kite
