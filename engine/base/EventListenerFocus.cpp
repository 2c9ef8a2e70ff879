/*
 * Unpacks focus events into the losing and gaining widgets for a single callback.
 */
#include "base/EventListenerFocus.h"

#include "base/EventListenerIDs.h"

namespace kite {

EventListenerFocus* EventListenerFocus::create()
{
    return createWith<EventListenerFocus>();
}

bool EventListenerFocus::init()
{
    return EventListener::init(Type::FOCUS, listener_id::FOCUS, [this](Event* event) {
        auto* focusEvent = static_cast<EventFocus*>(event);
        if (onFocusChanged) {
            // The event itself is not passed on, so this callback cannot stop its propagation
            // through an argument.
            onFocusChanged(focusEvent->getWidgetLosingFocus(), focusEvent->getWidgetGettingFocus());
        }
    });
}

EventListenerFocus* EventListenerFocus::clone()
{
    auto* copy = create();
    if (copy) {
        copy->onFocusChanged = onFocusChanged;
    }
    return copy;
}

} // namespace kite
