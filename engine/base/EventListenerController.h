/*
 * Declares the game controller listener, whose callbacks are assigned after create and may each be
 * left empty.
 */
#pragma once

#include "base/EventController.h"
#include "base/EventListener.h"

namespace kite {

class EventListenerController : public EventListener {
public:
    using ConnectionCallback = std::function<void(Controller*, Event*)>;
    using KeyCallback = std::function<void(Controller*, int keyCode, Event*)>;

    static EventListenerController* create();
    bool init();

    // Registration is allowed with no callback set, since each one is tested before it is called.
    bool checkAvailable() override { return true; }
    // Controller listeners are not copied.
    EventListenerController* clone() override { return nullptr; }

    ConnectionCallback onConnected;
    ConnectionCallback onDisconnected;
    KeyCallback onKeyDown;
    KeyCallback onKeyUp;
    KeyCallback onKeyRepeat;
    // Receives the event's key code as its second argument, just as the button callbacks do.
    KeyCallback onAxisEvent;

private:
    void onButton(EventController* event);
};

} // namespace kite
