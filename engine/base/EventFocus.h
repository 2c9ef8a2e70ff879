#pragma once

#include "base/Event.h"

namespace kite {

namespace ui {
class Widget;
}

// A change of the focused widget. The widgets are not retained.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* losing, ui::Widget* gaining) : Event(Type::FOCUS), _gaining(gaining), _losing(losing) {}

    ui::Widget* getWidgetGettingFocus() const { return _gaining; }
    ui::Widget* getWidgetLosingFocus() const { return _losing; }

private:
    ui::Widget* _gaining;
    ui::Widget* _losing;
};

} // namespace kite
