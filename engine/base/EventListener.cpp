/*
 * Stores a listener's callback, kind and ID, and puts it in the unregistered, unpaused, enabled
 * state.
 */
#include "base/EventListener.h"

namespace kite {

bool EventListener::init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback)
{
    _onEvent = std::move(callback);
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = false;
    _isEnabled = true;
    return true;
}

} // namespace kite
