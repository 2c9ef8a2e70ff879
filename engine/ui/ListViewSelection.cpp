/*
 * Tracks the selected item of a list, reports selection events and copies a list for cloning. A
 * touch on a widget nested in an item is traced up to that item, whose index is stored before the
 * callbacks run, so they can read it.
 */
#include "ui/ListView.h"

namespace kite::ui {

void ListView::setCurSelectedIndex(int itemIndex)
{
    // An index without an item leaves the selection as it is and sends no event.
    if (!getItem(itemIndex)) {
        return;
    }
    _curSelectedIndex = itemIndex;
    selectedItemEvent(TouchEventType::ENDED);
}

void ListView::selectedItemEvent(TouchEventType event)
{
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    // A callback may drop the last outside reference to the list; this one keeps it alive until
    // both callbacks have been tried.
    retain();
    if (_eventCallback) {
        _eventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
    release();
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (!_touchEnabled || event == TouchEventType::MOVED) {
        return;
    }
    // The sender may sit deep inside an item. The item is the ancestor whose parent is the inner
    // container; if the climb ends before one is found, the old index stays.
    for (Widget* widget = sender; widget;) {
        Node* parent = widget->getParent();
        if (parent == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    if (sender->isHighlighted()) {
        selectedItemEvent(event);
    }
}

// Cloning.

Widget* ListView::createCloneInstance()
{
    return create();
}

void ListView::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<ListView*>(model);
    if (!source) {
        return;
    }
    ScrollView::copyClassProperties(model);
    setItemModel(source->_model);
    setItemsMargin(source->_itemsMargin);
    setGravity(source->_gravity);
    _eventCallback = source->_eventCallback;
}

void ListView::cloneChildWidgets(Widget* model)
{
    auto* source = dynamic_cast<ListView*>(model);
    if (!source) {
        ScrollView::cloneChildWidgets(model);
        return;
    }
    for (Widget* item : source->getItems()) {
        Widget* copy = item->clone();
        // The copy gets its layout parameters before it joins the list; the layout is then
        // requested once for all copies.
        remedyLayoutParameter(copy);
        addChild(copy);
    }
    requestDoLayout();
}

} // namespace kite::ui
