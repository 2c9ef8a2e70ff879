/*
 * Builds a component in two steps, allocation then init, giving null if either fails and an
 * autoreleased object otherwise.
 */
#include "2d/Component.h"

#include <new>

namespace kite {

Component* Component::create()
{
    auto* component = new (std::nothrow) Component;
    if (!component) {
        return nullptr;
    }
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

} // namespace kite
