/*
 * Declares the keyboard listener, with separate callbacks for press and release.
 */
#pragma once

#include "base/EventKeyboard.h"
#include "base/EventListener.h"

namespace kite {

class EventListenerKeyboard : public EventListener {
public:
    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();
    bool init();

    // Needs at least one callback, so assign them before registering.
    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;
};

} // namespace kite
