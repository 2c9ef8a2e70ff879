/*
 * Adapts the dispatcher's general event callback to one that receives the acceleration data and
 * the event.
 */
#include "base/EventListenerAcceleration.h"

#include "base/EventListenerIDs.h"

namespace kite {

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback)
{
    return createWith<EventListenerAcceleration>(callback);
}

bool EventListenerAcceleration::init(const AccelerationCallback& callback)
{
    // The lambda reads the member when an event arrives, so a callback assigned after init is used
    // too. It captures this, so a copy needs its own init, which clone gets through create.
    EventListener::init(Type::ACCELERATION, listener_id::ACCELERATION, [this](Event* event) {
        if (onAccelerationEvent) {
            onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAccelerationPointer(), event);
        }
    });
    onAccelerationEvent = callback;
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return create(onAccelerationEvent);
}

} // namespace kite
