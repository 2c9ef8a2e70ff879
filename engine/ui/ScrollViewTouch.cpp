/*
 * Turns touches into scrolling, whether they land on the scroll view itself or on a child that
 * reports them through interceptTouchEvent. Both routes share the same steps: a press stops
 * automatic scrolling and restarts the move samples, a move shifts the content and adds a sample,
 * and a release may start a bounce back or inertia. While a child's touch is intercepted,
 * _isInterceptTouch keeps the view's own handlers from running those steps a second time.
 */
#include "base/Director.h"
#include "base/Touch.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"

#include <cmath>

namespace kite::ui {

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool pass = Layout::onTouchBegan(touch, event);
    if (!_isInterceptTouch && _hitted) {
        handlePressLogic(touch);
    }
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) {
        handleMoveLogic(touch);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    // Cleared only after the check above, so an intercepted touch skips the release here and the
    // next touch starts afresh.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
}

bool ScrollView::calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* currentPoint, Vec3* previousPoint)
{
    if (!_hittedByCamera) {
        return false;
    }
    // Both positions go through the same camera, so their difference is a movement in the view's
    // own space. If either test fails there is no delta to use.
    if (!hitTest(touch->getLocation(), _hittedByCamera, currentPoint)) {
        return false;
    }
    return hitTest(touch->getPreviousLocation(), _hittedByCamera, previousPoint);
}

void ScrollView::handlePressLogic(Touch*)
{
    _bePressed = true;
    _autoScrolling = false;
    _touchMoves.reset(TouchMoveSamples::now());
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchBegan(); });
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    if (!_bePressed) {
        return;
    }
    Vec3 current;
    Vec3 previous;
    if (!calculateCurrAndPrevTouchPoints(touch, &current, &previous)) {
        return;
    }
    const Vec2 delta(current.x - previous.x, current.y - previous.y);
    scrollChildren(delta);
    gatherTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    if (!_bePressed) {
        return;
    }
    Vec3 current;
    Vec3 previous;
    if (calculateCurrAndPrevTouchPoints(touch, &current, &previous)) {
        // The last step only feeds the velocity; it does not move the content.
        gatherTouchMove(Vec2(current.x - previous.x, current.y - previous.y));
    }
    _bePressed = false;

    // Once a bounce back starts, the gathered velocity goes unused.
    bool bounceBackStarted = startBounceBackIfNeeded();
    if (!bounceBackStarted && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (velocity != Vec2::ZERO) {
            startInertiaScroll(velocity);
        }
    }
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    if (_scrolling) {
        processScrollingEndedEvent();
    }
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (_direction == Direction::NONE) {
        return;
    }
    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        _touchMovePosition = location;
        Vec2 offset = sender->getTouchBeganPosition() - location;
        if (_direction == Direction::VERTICAL) {
            offset.x = 0.0f;
        } else if (_direction == Direction::HORIZONTAL) {
            offset.y = 0.0f;
        }
        GLView* view = Director::getInstance()->getOpenGLView();
        const auto dpi = static_cast<float>(Device::getDPI());
        // The distance in inches from where the child was touched: an offset of 30 by 40 at view
        // scale 2 and 200 dpi gives 0.3 and 0.4, so 0.5. A vertical view drops the 30, leaving
        // 0.4.
        const float dx = std::fabs(offset.x) * (view ? view->getScaleX() : 1.0f) / dpi;
        const float dy = std::fabs(offset.y) * (view ? view->getScaleY() : 1.0f) / dpi;
        if (std::sqrt(dx * dx + dy * dy) > _childFocusCancelOffsetInInch) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::CANCELED:
    case TouchEventType::ENDED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // Otherwise the flag stays set, so that this view's own onTouchEnded or onTouchCancelled
        // skips the release and then clears it.
        if (sender->isSwallowTouches()) {
            _isInterceptTouch = false;
        }
        break;
    }
}

} // namespace kite::ui
