/*
 * Sorts controller events into connection, button and axis callbacks. Button events carry no
 * direction of change here, so onButton works it out from the controller's current and previous
 * key state.
 */
#include "base/EventListenerController.h"

#include "base/EventListenerIDs.h"

namespace kite {

EventListenerController* EventListenerController::create()
{
    return createWith<EventListenerController>();
}

bool EventListenerController::init()
{
    return EventListener::init(Type::GAME_CONTROLLER, listener_id::CONTROLLER, [this](Event* event) {
        auto* controllerEvent = static_cast<EventController*>(event);
        Controller* controller = controllerEvent->getController();
        switch (controllerEvent->getControllerEventType()) {
        case EventController::ControllerEventType::CONNECTION: {
            // One event kind covers both directions; the connected flag picks the callback.
            const ConnectionCallback& callback = controllerEvent->isConnected() ? onConnected : onDisconnected;
            if (callback) {
                callback(controller, event);
            }
            break;
        }
        case EventController::ControllerEventType::BUTTON_STATUS_CHANGED:
            onButton(controllerEvent);
            break;
        case EventController::ControllerEventType::AXIS_STATUS_CHANGED:
            if (onAxisEvent) {
                onAxisEvent(controller, controllerEvent->getKeyCode(), event);
            }
            break;
        }
    });
}

// Compares the key's state now with its state before: up then down calls onKeyDown, down then up
// calls onKeyUp, and down both times calls onKeyRepeat. Up both times calls nothing.
void EventListenerController::onButton(EventController* event)
{
    Controller* controller = event->getController();
    const int keyCode = event->getKeyCode();
    // A null controller makes both states false, so no callback is chosen.
    const bool now = controller && controller->isKeyPressed(keyCode);
    const bool before = controller && controller->wasKeyPressed(keyCode);
    const KeyCallback* callback = nullptr;
    if (now && !before) {
        callback = &onKeyDown;
    } else if (!now && before) {
        callback = &onKeyUp;
    } else if (now && before) {
        callback = &onKeyRepeat;
    }
    // The first test covers the case with no transition, the second a callback the user left
    // empty.
    if (callback && *callback) {
        (*callback)(controller, keyCode, event);
    }
}

} // namespace kite
