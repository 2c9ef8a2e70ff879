/*
 * Decides whether a touch belongs to the widget, follows it through its phases and runs the
 * callbacks. onTouchBegan checks state, hit and clipping, then stores the camera that later moves
 * are tested with. With propagation on, a phase goes to the parent widget before the widget's own
 * callback, and climbs through interceptTouchEvent until a parent is not a widget or an override
 * stops it. The highlight left by the earlier phases decides whether the end counts as a release
 * or a cancel.
 */
#include "ui/Widget.h"

#include "2d/Camera.h"
#include "base/Touch.h"
#include "ui/WidgetCallbacks.h"

namespace kite::ui {

bool Widget::hitTest(const Vec2& point, const Camera* camera, Vec3* hitPoint) const
{
    const Rect rect(0, 0, getContentSize().width, getContentSize().height);
    return isScreenPointInRect(point, camera, getWorldToNodeTransform(), rect, hitPoint);
}

Widget* Widget::widgetParent() const
{
    // Looks at the direct parent only, so a plain node in between stops touch propagation, while
    // findAncestorWidget looks past it.
    return dynamic_cast<Widget*>(const_cast<Widget*>(this)->getParent());
}

Widget* Widget::getWidgetParent()
{
    return widgetParent();
}

Widget* Widget::findAncestorWidget(Node* node)
{
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) {
            return widget;
        }
    }
    return nullptr;
}

bool Widget::areAncestorsEnabled()
{
    for (Widget* ancestor = findAncestorWidget(this); ancestor; ancestor = findAncestorWidget(ancestor)) {
        if (!ancestor->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool Widget::areAncestorsVisible(Node* node)
{
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

namespace {

// The nearest ancestor of node that clips its subtree, or null.
Widget* findClippingAncestor(Node* node)
{
    for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        auto* widget = dynamic_cast<Widget*>(parent);
        if (widget && widget->isClippingParent()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

bool Widget::isInsideClippingAncestors(const Vec2& point)
{
    const Camera* camera = Camera::getVisitingCamera();
    Widget* examined = this;
    while (true) {
        examined->_affectByClipping = false;
        Widget* clipping = findClippingAncestor(examined);
        if (!clipping) {
            return true;
        }
        examined->_affectByClipping = true;
        // Without a visiting camera the one stored in the examined widget serves; if that is null
        // too, hitTest fails and the point counts as outside.
        const Camera* through = camera ? camera : examined->_hittedByCamera;
        if (!clipping->hitTest(point, through, nullptr)) {
            return false;
        }
        // The clipping widget is examined next, so nested clips all have to contain the point: a
        // miss in the outer of two rejects a hit in the inner.
        examined = clipping;
    }
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    _hitted = false;
    if (!isVisible() || !isEnabled() || !areAncestorsEnabled() || !areAncestorsVisible(this)) {
        return false;
    }
    _touchBeganPosition = touch->getLocation();
    const Camera* camera = Camera::getVisitingCamera();
    if (!hitTest(_touchBeganPosition, camera, nullptr)) {
        return false;
    }
    if (!isInsideClippingAncestors(_touchBeganPosition)) {
        return false;
    }
    RetainedDuring guard(this);
    // Kept because onTouchMoved hit-tests with it instead of asking for the visiting camera again.
    _hittedByCamera = camera;
    _hitted = true;
    setHighlighted(true);
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    firePressEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    RetainedDuring guard(this);
    _touchMovePosition = touch->getLocation();
    setHighlighted(hitTest(_touchMovePosition, _hittedByCamera, nullptr));
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    }
    fireMoveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    RetainedDuring guard(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) {
        // Runs before _highlight is read, so a container that clears the highlight in
        // interceptTouchEvent, say for a drag, turns the release into a cancel and no click
        // follows.
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    }
    if (_highlight) {
        setHighlighted(false);
        fireReleaseEvents();
    } else {
        fireCancelEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event*)
{
    RetainedDuring guard(this);
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    }
    setHighlighted(false);
    fireCancelEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    Widget* parent = widgetParent();
    if (!parent) {
        return;
    }
    // Lent for the length of the call, so an override in the parent can hit-test through the same
    // camera. The sender passed on stays the same while the base versions climb.
    parent->_hittedByCamera = _hittedByCamera;
    parent->interceptTouchEvent(event, sender, touch);
    parent->_hittedByCamera = nullptr;
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    propagateTouchEvent(event, sender, touch);
}

void Widget::callTouchCallback(TouchEventType event)
{
    RetainedDuring guard(this);
    callCopy(_touchEventCallback, static_cast<Ref*>(this), event);
}

void Widget::firePressEvent()
{
    callTouchCallback(TouchEventType::BEGAN);
}

void Widget::fireMoveEvent()
{
    callTouchCallback(TouchEventType::MOVED);
}

void Widget::fireReleaseEvents()
{
    // One retain spans the focus change and both callbacks, because the touch callback may drop
    // the widget before the click callback is read.
    RetainedDuring guard(this);
    if (_focusEnabled && currentFocusedWidget != this) {
        dispatchFocusEvent(currentFocusedWidget, this);
    }
    callCopy(_touchEventCallback, static_cast<Ref*>(this), TouchEventType::ENDED);
    callCopy(_clickEventListener, static_cast<Ref*>(this));
}

void Widget::fireCancelEvent()
{
    callTouchCallback(TouchEventType::CANCELED);
}

} // namespace kite::ui
