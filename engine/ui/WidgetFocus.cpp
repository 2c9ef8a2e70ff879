/*
 * Moves keyboard focus between widgets and tells listeners. requestFocus and findNextFocusedWidget
 * lead to dispatchFocusEvent, which runs the onFocusChanged handlers of both widgets and then
 * dispatches an EventFocus. The handler installed by init calls onFocusChange, which updates the
 * flags and, through setFocused, the shared current widget and the navigation controller.
 */
#include "ui/FocusNavigationController.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventFocus.h"

namespace kite::ui {

void Widget::enableDpadNavigation(bool enable)
{
    if (enable) {
        if (!focusNavigationController) {
            focusNavigationController = new FocusNavigationController;
            // A new controller starts from the widget already focused; setFocused keeps it up to
            // date afterwards.
            if (currentFocusedWidget) {
                focusNavigationController->setFirstFocusedWidget(currentFocusedWidget);
            }
        }
        focusNavigationController->enableFocusNavigation(true);
    } else {
        delete focusNavigationController;
        focusNavigationController = nullptr;
    }
}

void Widget::setFocused(bool focus)
{
    _focused = focus;
    if (focus) {
        currentFocusedWidget = this;
        if (focusNavigationController) {
            focusNavigationController->setFirstFocusedWidget(this);
        }
    }
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus)
{
    if (widgetLostFocus) {
        widgetLostFocus->setFocused(false);
    }
    if (widgetGetFocus) {
        widgetGetFocus->setFocused(true);
    }
}

void Widget::requestFocus()
{
    if (this != currentFocusedWidget) {
        dispatchFocusEvent(currentFocusedWidget, this);
    }
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus)
{
    // A named loser that holds no focus, such as a widget passing itself from
    // findNextFocusedWidget, is replaced by the current one.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused()) {
        widgetLoseFocus = currentFocusedWidget;
    }
    if (widgetLoseFocus == widgetGetFocus) {
        return;
    }
    if (widgetGetFocus && widgetGetFocus->onFocusChanged) {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus && widgetLoseFocus->onFocusChanged) {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        EventFocus event(widgetLoseFocus, widgetGetFocus);
        dispatcher->dispatchEvent(&event);
    }
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    if (onNextFocusedWidget) {
        // A null answer from the handler falls through to the rules below.
        if (Widget* next = onNextFocusedWidget(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    // A widget that neither holds the focus nor is asked on behalf of a layout leaves current as
    // it is.
    if (!isFocused() && !(current && current->isLayout())) {
        return current;
    }
    Widget* parent = widgetParent();
    if (parent && parent->isLayout()) {
        return parent->findNextFocusedWidget(direction, current);
    }
    if (current && current->isLayout()) {
        return current->findNextFocusedWidget(direction, current);
    }
    return current;
}

} // namespace kite::ui
