#pragma once

#include "2d/Node.h"
#include "base/Rect.h"

namespace kite {

class GridBase;

// A node that draws a target node and its own children through a grid
// effect: while its grid is active, all it visits is captured into the
// grid's texture and drawn as the grid's mesh. Grid effects and scene
// transitions create node grids and attach their grids to them.
class NodeGrid : public Node {
public:
    static NodeGrid* create();
    // Also stores the rectangle the grid effect covers.
    static NodeGrid* create(const Rect& rect);

    // Each retains the new object before the old one is released.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }
    void setGrid(GridBase* grid);
    GridBase* getGrid() const { return _nodeGrid; }
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }

    // The grid's capture hooks, when a grid is attached and active.
    void onGridBeginDraw();
    void onGridEndDraw();

    // Draws the target first, then the children in z-order. Only the
    // transform-dirty bit reaches what it visits.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    NodeGrid() = default;
    ~NodeGrid() override;

private:
    friend class Node;

    bool hasActiveGrid() const;

    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    Rect _gridRect;
};

} // namespace kite
