/*
 * Declares the mouse listener, with one optional callback for each kind of pointer action.
 */
#pragma once

#include "base/EventListener.h"
#include "base/EventMouse.h"

namespace kite {

class EventListenerMouse : public EventListener {
public:
    using MouseCallback = std::function<void(EventMouse*)>;

    static EventListenerMouse* create();
    bool init();

    // Unlike the keyboard listener, it may register before a callback is set.
    bool checkAvailable() override { return true; }
    EventListenerMouse* clone() override;

    MouseCallback onMouseDown;
    MouseCallback onMouseUp;
    MouseCallback onMouseMove;
    MouseCallback onMouseScroll;
};

} // namespace kite
