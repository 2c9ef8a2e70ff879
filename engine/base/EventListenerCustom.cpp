/*
 * Connects a named custom event to a typed callback, using the event name as the listener ID.
 */
#include "base/EventListenerCustom.h"

namespace kite {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const CustomCallback& callback)
{
    return createWith<EventListenerCustom>(eventName, callback);
}

bool EventListenerCustom::init(const ListenerID& listenerID, const CustomCallback& callback)
{
    _onCustomEvent = callback;
    return EventListener::init(Type::CUSTOM, listenerID, [this](Event* event) {
        if (_onCustomEvent) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    });
}

bool EventListenerCustom::checkAvailable()
{
    // The first half fails until init has run, the second when the given callback was empty.
    return getOnEvent() && _onCustomEvent;
}

EventListenerCustom* EventListenerCustom::clone()
{
    // The ID doubles as the event name, so the copy hears the same events.
    return create(getListenerID(), _onCustomEvent);
}

} // namespace kite
