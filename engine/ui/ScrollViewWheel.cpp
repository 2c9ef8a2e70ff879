#include "2d/Camera.h"
#include "base/EventMouse.h"
#include "ui/ScrollView.h"

namespace kite::ui {

void ScrollView::onMouseScroll(EventMouse* event)
{
    if (_direction == Direction::NONE || !isVisible() || !isEnabled() || !areAncestorsEnabled() ||
        !areAncestorsVisible(this)) {
        return;
    }
    // The cursor is in the GL coordinates the hit test takes.
    const Vec2 cursor(event->getCursorX(), event->getCursorY());
    if (!hitTest(cursor, Camera::getVisitingCamera(), nullptr) || !isInsideClippingAncestors(cursor)) {
        return;
    }
    // A mouse's one wheel scrolls a horizontal view too.
    const bool sideways = _direction == Direction::HORIZONTAL && event->getScrollX() != 0.0f;
    const float notches = sideways ? event->getScrollX() : event->getScrollY();
    event->stopPropagation();
    if (notches != 0.0f) {
        scrollByWheel(notches);
    }
}

void ScrollView::scrollByWheel(float notches)
{
    const float travel = notches * _wheelStep;
    // The container rises to show what lies below, and goes left to show
    // what lies to the right.
    Vec2 move = _direction == Direction::HORIZONTAL ? Vec2(-travel, 0.0f) : Vec2(0.0f, travel);
    stopAutoScroll();
    move += getHowMuchOutOfBoundary(move);
    if (move == Vec2::ZERO) {
        return;
    }
    moveInnerContainer(move, false);
    processScrollingEvent();
}

} // namespace kite::ui
