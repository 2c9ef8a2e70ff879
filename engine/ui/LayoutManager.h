#pragma once

#include "base/Ref.h"
#include "base/Vector.h"

#include <cstdint>

namespace kite {
class Node;
}

namespace kite::ui {

class LayoutProtocol;
class RelativeLayoutParameter;

// Places the children of a container once. A container makes a fresh one
// for each pass. Children that are not widgets, and widgets whose current
// parameter is not of the manager's kind, keep their place.
class LayoutManager : public Ref {
public:
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// Stacks children from the top down, each below the previous one's bottom
// margin, aligned across by gravity.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Lines children up from the left, each after the previous one's right
// margin and its own left margin, aligned across by gravity.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Aligns each child to the container or to a named sibling. One pass per
// child resolves any chain; widgets whose anchor is never placed (a cycle
// of names) stay where they are.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    // The sibling the placed widget aligns to; null without a name or a
    // match.
    Node* getRelativeWidget(Node* widget);
    // False while the sibling aligned to waits for placement.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    int64_t _widgetChildrenCount = 0;
    Vector<Node*> _widgetChildren;
    Node* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace kite::ui
