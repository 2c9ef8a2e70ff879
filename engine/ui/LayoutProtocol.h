#pragma once

#include "base/Size.h"
#include "base/Vector.h"

namespace kite {
class Node;
}

namespace kite::ui {

class LayoutManager;

// What a layout manager sees of its container.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;

    // A new, autoreleased manager for this container's type; null places
    // nothing.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

} // namespace kite::ui
