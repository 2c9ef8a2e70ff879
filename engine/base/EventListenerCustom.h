/*
 * Declares the listener for application-defined events, told apart by name instead of by a fixed
 * ID.
 */
#pragma once

#include "base/EventCustom.h"
#include "base/EventListener.h"

namespace kite {

// Hears the custom events of one name.
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);
    // The callback is private and set only here, so it must be supplied at creation.
    bool init(const ListenerID& listenerID, const CustomCallback& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

private:
    CustomCallback _onCustomEvent;
};

} // namespace kite
