/*
 * Moves the widget focus in answer to direction-pad keys. Turning navigation on registers a
 * keyboard listener with the Director's dispatcher, and turning it off or destroying the
 * controller removes it. The listener passes key presses to onKeypadKeyPressed, which asks the
 * focused widget for its neighbour and remembers the answer as the start of the next move.
 */
#include "ui/FocusNavigationController.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerKeyboard.h"
#include "base/RefHolding.h"

namespace kite::ui {

Widget::FocusNavigationController::~FocusNavigationController()
{
    // The listener's callback captures this controller, so it must be unregistered before the
    // controller goes away.
    removeKeyboardEventListener();
}

void Widget::FocusNavigationController::enableFocusNavigation(bool enable)
{
    if (_enableFocusNavigation == enable) {
        return;
    }
    _enableFocusNavigation = enable;
    if (enable) {
        addKeyboardEventListener();
    } else {
        removeKeyboardEventListener();
    }
}

void Widget::FocusNavigationController::addKeyboardEventListener()
{
    if (_keyboardListener) {
        return;
    }
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* listener = EventListenerKeyboard::create();
    if (!listener || !dispatcher) {
        return;
    }
    // Held by the controller too, so a dispatcher that drops all its
    // listeners leaves no dangling pointer here.
    assignRetained(_keyboardListener, listener);
    _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        onKeypadKeyPressed(code, event);
    };
    dispatcher->addEventListenerWithPriority(_keyboardListener, _keyboardEventPriority);
}

void Widget::FocusNavigationController::removeKeyboardEventListener()
{
    if (!_keyboardListener) {
        return;
    }
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->removeEventListener(_keyboardListener);
    }
    // Released only after the dispatcher has been told, since removal still needs the pointer;
    // clearing it lets a later enable register again.
    releaseAndClear(_keyboardListener);
}

void Widget::FocusNavigationController::onKeypadKeyPressed(EventKeyboard::KeyCode keyCode, Event*)
{
    if (!_enableFocusNavigation || !_firstFocusedWidget) {
        return;
    }
    const int code = static_cast<int>(keyCode);
    const int first = static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_LEFT);
    const int last = static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_DOWN);
    if (code < first || code > last) {
        return;
    }
    // Relies on the four key codes being consecutive and in the order of FocusDirection:
    // KEY_DPAD_LEFT gives 0, and KEY_DPAD_DOWN gives the last offset.
    const auto direction = static_cast<FocusDirection>(code - first);
    // Should the search return null, the check at the top ignores further keys until
    // setFirstFocusedWidget is called.
    _firstFocusedWidget = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
}

} // namespace kite::ui
