/*
 * Declares the listener for acceleration events, whose single callback is given at creation and
 * stays publicly replaceable.
 */
#pragma once

#include "base/EventAcceleration.h"
#include "base/EventListener.h"

namespace kite {

class EventListenerAcceleration : public EventListener {
public:
    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    static EventListenerAcceleration* create(const AccelerationCallback& callback);
    bool init(const AccelerationCallback& callback);

    bool checkAvailable() override { return true; }
    EventListenerAcceleration* clone() override;

    // May be empty: the listener still registers, and events are then skipped.
    AccelerationCallback onAccelerationEvent;
};

} // namespace kite
