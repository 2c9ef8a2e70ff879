#pragma once

#include "base/Ref.h"

namespace kite {

class Node;

// The grid of a grid effect, as a node grid sees it: while active, the node
// grid brackets its drawing with beforeDraw and afterDraw, which redirect
// that drawing into the grid's texture and then draw the texture through
// the grid's mesh. The mesh kinds derive from this class.
class GridBase : public Ref {
public:
    bool isActive() const { return _active; }
    // Switching off re-applies the director's projection, so a projection
    // left behind by a capture is undone.
    void setActive(bool active);

    // An orthographic projection of the window in pixels, and an identity
    // model-view.
    void set2DProjection();

    virtual void beforeDraw() = 0;
    virtual void afterDraw(Node* target) = 0;

protected:
    GridBase() = default;
    ~GridBase() override = default;

private:
    bool _active = false;
};

} // namespace kite
