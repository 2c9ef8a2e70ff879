/*
 * Declares the listener for focus changes.
 */
#pragma once

#include "base/EventFocus.h"
#include "base/EventListener.h"

namespace kite {

class EventListenerFocus : public EventListener {
public:
    using FocusCallback = std::function<void(ui::Widget* losing, ui::Widget* gaining)>;

    static EventListenerFocus* create();
    bool init();

    // onFocusChanged must be assigned between create and registration, or the listener counts as
    // incomplete.
    bool checkAvailable() override { return static_cast<bool>(onFocusChanged); }
    EventListenerFocus* clone() override;

    FocusCallback onFocusChanged;
};

} // namespace kite
