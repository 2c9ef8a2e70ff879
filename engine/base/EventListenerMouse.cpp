/*
 * Routes mouse events to one of four callbacks by their type.
 */
#include "base/EventListenerMouse.h"

#include "base/EventListenerIDs.h"

namespace kite {

EventListenerMouse* EventListenerMouse::create()
{
    return createWith<EventListenerMouse>();
}

bool EventListenerMouse::init()
{
    return EventListener::init(Type::MOUSE, listener_id::MOUSE, [this](Event* event) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        // Points at the member instead of copying the std::function; null means that the event
        // type has no callback.
        const MouseCallback* callback = nullptr;
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            callback = &onMouseScroll;
            break;
        // MOUSE_NONE ends here and reaches no callback.
        default:
            break;
        }
        // Both tests are needed: the pointer may be null, and the member it points to may be
        // empty.
        if (callback && *callback) {
            (*callback)(mouseEvent);
        }
    });
}

EventListenerMouse* EventListenerMouse::clone()
{
    // The copy gets its own lambda from create, bound to itself, so only the public callbacks are
    // carried over.
    auto* copy = create();
    if (copy) {
        copy->onMouseDown = onMouseDown;
        copy->onMouseUp = onMouseUp;
        copy->onMouseMove = onMouseMove;
        copy->onMouseScroll = onMouseScroll;
    }
    return copy;
}

} // namespace kite
