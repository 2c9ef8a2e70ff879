/*
 * Routes each keyboard event to the pressed or the released callback.
 */
#include "base/EventListenerKeyboard.h"

#include "base/EventListenerIDs.h"

namespace kite {

EventListenerKeyboard* EventListenerKeyboard::create()
{
    return createWith<EventListenerKeyboard>();
}

bool EventListenerKeyboard::init()
{
    return EventListener::init(Type::KEYBOARD, listener_id::KEYBOARD, [this](Event* event) {
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        // Repeats are presses too, so they arrive at onKeyPressed; a callback that must ignore
        // them has to ask the event's isRepeat.
        const KeyCallback& callback = keyEvent->isPressed() ? onKeyPressed : onKeyReleased;
        if (callback) {
            callback(keyEvent->getKeyCode(), event);
        }
    });
}

bool EventListenerKeyboard::checkAvailable()
{
    // One callback is enough, since the lambda skips the empty one.
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    auto* copy = create();
    if (copy) {
        copy->onKeyPressed = onKeyPressed;
        copy->onKeyReleased = onKeyReleased;
    }
    return copy;
}

} // namespace kite
