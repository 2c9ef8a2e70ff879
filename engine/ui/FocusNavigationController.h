#pragma once

#include "base/EventKeyboard.h"
#include "ui/Widget.h"

namespace kite {

class EventListenerKeyboard;

namespace ui {

// The one keyboard focus navigator: while on, the four direction-pad keys
// move the focus from the widget that has it through that widget's
// findNextFocusedWidget. Owned by Widget (enableDpadNavigation).
class Widget::FocusNavigationController {
public:
    FocusNavigationController() = default;
    ~FocusNavigationController();
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

    void enableFocusNavigation(bool enable);
    bool isFocusNavigationEnabled() const { return _enableFocusNavigation; }
    void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
    Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }

    void onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);

private:
    void addKeyboardEventListener();
    void removeKeyboardEventListener();

    EventListenerKeyboard* _keyboardListener = nullptr;
    Widget* _firstFocusedWidget = nullptr;
    bool _enableFocusNavigation = false;
    const int _keyboardEventPriority = 1;
};

} // namespace ui
} // namespace kite
