/*
 * Moves a scroll view's inner container: by dragging, by timed auto-scrolls and by jumps, with an
 * optional spring back from the edges. These paths meet in moveInnerContainer(), which drops
 * movement on a locked axis, sets the position and updates the bars. startAutoScroll() fills the
 * _autoScroll fields and processAutoScrolling() advances them on each call until the target is
 * reached. Both rely on getHowMuchOutOfBoundary(), whose result is the correction that would bring
 * the content back to the edge; it is cached until the position changes. With a zero anchor, y
 * runs from view height minus content height at the top to 0 at the bottom.
 */
#include "base/Easing.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kite::ui {

namespace {

constexpr float kFuzzyZero = 0.0001f;
// Time runs this much slower while an auto-scroll brakes past an edge.
constexpr float kOutOfBoundaryBreakingFactor = 0.05f;
constexpr float kBounceBackDuration = 1.0f;
constexpr float kInertiaDistanceFactor = 0.7f;

// Tolerates rounding left over from position arithmetic, so a tiny remainder does not count as
// being out of bounds and start another bounce.
bool fuzzyIsZero(const Vec2& v)
{
    return std::fabs(v.x) <= kFuzzyZero && std::fabs(v.y) <= kFuzzyZero;
}

// A percent that is not a number (or infinite) moves nothing.
bool finite(const Vec2& percent)
{
    return std::isfinite(percent.x) && std::isfinite(percent.y);
}

} // namespace

// Clears the axis that the view may not scroll along; with both directions allowed the vector
// passes unchanged.
Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const
{
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL) {
        result.x = 0.0f;
    } else if (_direction == Direction::HORIZONTAL) {
        result.y = 0.0f;
    }
    return result;
}

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    const Size& view = getContentSize();
    // The boundaries must be current before the container moves below, because the move measures
    // its edges against them.
    _topBoundary = view.height;
    _rightBoundary = view.width;
    const Size& inner = _innerContainer->getContentSize();
    const Size innerSize(std::max(view.width, inner.width), std::max(view.height, inner.height));
    _innerContainer->setContentSize(innerSize);
    // Returns the content to its top left. A view 300 high with content 500 high gives y = -200,
    // which puts the content's top edge at 300.
    setInnerContainerPosition(Vec2(0.0f, view.height - innerSize.height));
    const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
    forEachScrollBar([&outOfBoundary](ScrollViewBar* bar) { bar->onScrolled(outOfBoundary); });
}

// Keeps the content at least as large as the view on both axes, then lines up its left and top
// edges with the view's again if the new size shifted them.
void ScrollView::setInnerContainerSize(const Size& size)
{
    const Size& view = getContentSize();
    const Size inner(size.width < view.width ? view.width : size.width,
                     size.height < view.height ? view.height : size.height);
    _innerContainer->setContentSize(inner);

    Vec2 position = _innerContainer->getPosition();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    if (_innerContainer->getLeftBoundary() != 0.0f) {
        position.x = anchor.x * inner.width;
    }
    if (_innerContainer->getTopBoundary() != view.height) {
        // The anchor decides how much of the height lies above the position. With a view of 300,
        // content of 500 and an anchor of 0, y becomes -200; with an anchor of 1 it becomes 300.
        position.y = view.height - (1.0f - anchor.y) * inner.height;
    }
    setInnerContainerPosition(position);
    // The left and top edges were just lined up and the content is no smaller than the view, so
    // the bars are told that nothing is out of bounds.
    forEachScrollBar([](ScrollViewBar* bar) { bar->onScrolled(Vec2::ZERO); });
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // Setting the same position again raises no event and leaves the cached amount as it is.
    if (position == _innerContainer->getPosition()) {
        return;
    }
    _innerContainer->setPosition(position);
    // Has to come before the query below, which would otherwise answer with the amount for the old
    // position.
    _outOfBoundaryAmountDirty = true;
    if (_bounceEnabled) {
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
        // A positive y means the content's top has dropped below the view's top, and a negative x
        // that its left edge has moved inside the view. The flag passed here is true for bouncing,
        // against false for reaching an edge in scrollChildren().
        if (outOfBoundary.y > 0.0f) {
            processScrollEvent(MoveDirection::TOP, true);
        } else if (outOfBoundary.y < 0.0f) {
            processScrollEvent(MoveDirection::BOTTOM, true);
        }
        if (outOfBoundary.x < 0.0f) {
            processScrollEvent(MoveDirection::LEFT, true);
        } else if (outOfBoundary.x > 0.0f) {
            processScrollEvent(MoveDirection::RIGHT, true);
        }
    }
    dispatchEvent(EventType::CONTAINER_MOVED);
}

Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    return getHowMuchOutOfBoundaryWithin(addition, _leftBoundary, _rightBoundary, _topBoundary, _bottomBoundary);
}

// Returns what must be added to the position to bring the content back, so the sign points inward.
// A left edge at 10 against a boundary of 0 gives x = -10; a top edge at 280 against 300 gives y =
// 20. A nonzero addition asks about a move that has not been made.
Vec2 ScrollView::getHowMuchOutOfBoundaryWithin(const Vec2& addition, float leftBoundary, float rightBoundary,
                                               float topBoundary, float bottomBoundary)
{
    if (addition == Vec2::ZERO && !_outOfBoundaryAmountDirty) {
        return _outOfBoundaryAmount;
    }
    Vec2 result;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    // Content at least as large as the view can leave a gap on only one side of an axis, so one
    // branch per axis is enough.
    if (left > leftBoundary) {
        result.x = leftBoundary - left;
    } else if (right < rightBoundary) {
        result.x = rightBoundary - right;
    }
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    if (top < topBoundary) {
        result.y = topBoundary - top;
    } else if (bottom > bottomBoundary) {
        result.y = bottomBoundary - bottom;
    }
    // Only the answer for the actual position is cached; one for a planned move must not replace
    // it.
    if (addition == Vec2::ZERO) {
        _outOfBoundaryAmount = result;
        _outOfBoundaryAmountDirty = false;
    }
    return result;
}

bool ScrollView::isOutOfBoundary()
{
    return !fuzzyIsZero(getHowMuchOutOfBoundary());
}

// Reads the edge from the sign of the correction. It compares with exact zero, so it reports
// amounts that the overload without an edge ignores as rounding.
bool ScrollView::isOutOfBoundary(MoveDirection edge)
{
    const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
    switch (edge) {
    case MoveDirection::TOP:
        return outOfBoundary.y > 0.0f;
    case MoveDirection::BOTTOM:
        return outOfBoundary.y < 0.0f;
    case MoveDirection::LEFT:
        return outOfBoundary.x < 0.0f;
    case MoveDirection::RIGHT:
        return outOfBoundary.x > 0.0f;
    }
    return false;
}

// The flag is false during a drag, so that the content does not spring back while it is being
// pulled; stopScroll() starts the bounce afterwards.
void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    setInnerContainerPosition(_innerContainer->getPosition() + flattenVectorByDirection(deltaMove));
    const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
    forEachScrollBar([&outOfBoundary](ScrollViewBar* bar) { bar->onScrolled(outOfBoundary); });
    if (_bounceEnabled && canStartBounceBack) {
        startBounceBackIfNeeded();
    }
}

void ScrollView::scrollChildren(const Vec2& deltaMove)
{
    Vec2 move = deltaMove;
    if (_bounceEnabled) {
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
        // An axis that is already past its edge follows at half speed, so a drag of 10 moves the
        // content by 5.
        move.x *= outOfBoundary.x == 0.0f ? 1.0f : 0.5f;
        move.y *= outOfBoundary.y == 0.0f ? 1.0f : 0.5f;
    } else {
        // Without bounce the move is cut to end at the edge: with 10 left to go, a move of 30
        // would overshoot by 20, the correction is -20 and 10 remains. At the edge itself a
        // further pull shrinks to zero and raises no edge event.
        move += getHowMuchOutOfBoundary(move);
    }
    // These tests add the move to the edges as they are now, so they must run before the container
    // moves. The events follow the move, and listeners then see the content in its new place.
    const bool reachedBottom = move.y > 0.0f && _innerContainer->getBottomBoundary() + move.y >= _bottomBoundary;
    const bool reachedTop = move.y < 0.0f && _innerContainer->getTopBoundary() + move.y <= _topBoundary;
    const bool reachedLeft = move.x > 0.0f && _innerContainer->getLeftBoundary() + move.x >= _leftBoundary;
    const bool reachedRight = move.x < 0.0f && _innerContainer->getRightBoundary() + move.x <= _rightBoundary;

    moveInnerContainer(move, false);
    if (move != Vec2::ZERO) {
        processScrollingEvent();
    }
    if (reachedBottom) {
        processScrollEvent(MoveDirection::BOTTOM, false);
    }
    if (reachedTop) {
        processScrollEvent(MoveDirection::TOP, false);
    }
    if (reachedLeft) {
        processScrollEvent(MoveDirection::LEFT, false);
    }
    if (reachedRight) {
        processScrollEvent(MoveDirection::RIGHT, false);
    }
}

Vec2 ScrollView::calculateTouchMoveVelocity() const
{
    return _touchMoves.velocity(_touchTotalTimeThreshold);
}

void ScrollView::gatherTouchMove(const Vec2& delta)
{
    _touchMoves.gather(delta, TouchMoveSamples::now());
}

void ScrollView::startInertiaScroll(const Vec2& touchMoveVelocity)
{
    // The distance grows with the speed of the release: a velocity of 1000 carries the content 700
    // units. The duration is derived separately from the same velocity.
    startAttenuatingAutoScroll(touchMoveVelocity * kInertiaDistanceFactor, touchMoveVelocity);
}

void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    startAutoScroll(deltaMove, TouchMoveSamples::attenuatingDuration(initialVelocity), true);
}

// Replaces the state of an auto-scroll that is still running, without raising its ended event. The
// delta is relative to the container's present position.
void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated)
{
    const Vec2 adjustedDeltaMove = flattenVectorByDirection(deltaMove);
    _autoScrolling = true;
    _autoScrollTargetDelta = adjustedDeltaMove;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = _innerContainer->getPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;

    const Vec2 current = getHowMuchOutOfBoundary();
    if (!fuzzyIsZero(current)) {
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getHowMuchOutOfBoundary(adjustedDeltaMove);
        // Brakes from the start if the move would leave the content out on the same side. Out by x
        // = -10, a move of +20 gives -30 and a positive product, so it brakes; a bounce back of
        // -10 gives 0 and runs at normal speed.
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f) {
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = _innerContainer->getPosition();
        }
    }
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated)
{
    startAutoScroll(destination - _innerContainer->getPosition(), timeInSec, attenuated);
}

bool ScrollView::startBounceBackIfNeeded()
{
    if (!_bounceEnabled) {
        return false;
    }
    const Vec2 bounceBackAmount = getHowMuchOutOfBoundary();
    if (fuzzyIsZero(bounceBackAmount)) {
        return false;
    }
    // The correction is itself the distance to travel, so the content comes to rest on the edge.
    startAutoScroll(bounceBackAmount, kBounceBackDuration, true);
    return true;
}

// Decides whether this tick brakes, and remembers the place where braking began. Once on, braking
// lasts until another auto-scroll starts.
bool ScrollView::isNecessaryAutoScrollBrake()
{
    if (_autoScrollBraking) {
        return true;
    }
    if (isOutOfBoundary()) {
        // Only crossing an edge from inside starts braking. A scroll that began outside is left
        // alone until it has been inside once, which lets a bounce back run unhindered.
        if (!_autoScrollCurrentlyOutOfBoundary) {
            _autoScrollCurrentlyOutOfBoundary = true;
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = _innerContainer->getPosition();
            return true;
        }
    } else {
        _autoScrollCurrentlyOutOfBoundary = false;
    }
    return false;
}

float ScrollView::getAutoScrollStopEpsilon() const
{
    // Sets how near to 1 the progress must come to count as finished. A larger value would end
    // scrolls sooner, with a visible jump to the target.
    return FLT_EPSILON;
}

void ScrollView::processAutoScrolling(float deltaTime)
{
    const float brakingFactor = isNecessaryAutoScrollBrake() ? kOutOfBoundaryBreakingFactor : 1.0f;
    // While braking, the clock is divided by 0.05, so a tick of 0.01 s counts as 0.2 s and the
    // scroll finishes early.
    _autoScrollAccumulatedTime += deltaTime * (1.0f / brakingFactor);

    // A total time of zero makes the quotient infinite, and the limit of 1 then ends the scroll on
    // its first tick.
    float percentage = std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime);
    if (_autoScrollAttenuate) {
        percentage = easing::quinticOut(percentage);
    }
    Vec2 newPosition = _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    if (reachedEnd) {
        // Uses the full delta so that easing and rounding leave no remainder.
        newPosition = _autoScrollStartPosition + _autoScrollTargetDelta;
    }
    if (_bounceEnabled) {
        // Shrinks the travel beyond the braking point: with braking begun at 0 and a target of
        // 100, the content gets no further than 5. Without braking the factor is 1 and the
        // position is unchanged.
        newPosition = _autoScrollBrakingStartPosition + (newPosition - _autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        // Checks the planned position before moving there. If it overshoots, the content is set on
        // the edge and the scroll ends early.
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary(newPosition - _innerContainer->getPosition());
        if (!fuzzyIsZero(outOfBoundary)) {
            newPosition += outOfBoundary;
            reachedEnd = true;
        }
    }
    if (reachedEnd) {
        // Must be cleared before the final move, because that move may start a bounce back, which
        // sets the flag again.
        _autoScrolling = false;
        dispatchEvent(EventType::AUTOSCROLL_ENDED);
    }
    moveInnerContainer(newPosition - _innerContainer->getPosition(), reachedEnd);
}

void ScrollView::jumpToDestination(const Vec2& destination)
{
    // Ends a running auto-scroll first; clearing the flag after the move would also cancel a
    // bounce back that the move started.
    _autoScrolling = false;
    moveInnerContainer(destination - _innerContainer->getPosition(), true);
}

// Halts the content where it stands, without going on to the target or bouncing back. The event
// comes last, so a listener can start a new auto-scroll without having its state overwritten.
void ScrollView::stopAutoScroll()
{
    if (!_autoScrolling) {
        return;
    }
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
    dispatchEvent(EventType::AUTOSCROLL_ENDED);
}

void ScrollView::stopScroll()
{
    if (!_scrolling) {
        return;
    }
    // Releases the bars' hold on their countdown, so that they can fade again.
    forEachScrollBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    _scrolling = false;
    _bePressed = false;
    startBounceBackIfNeeded();
    dispatchEvent(EventType::SCROLLING_ENDED);
}

void ScrollView::stopOverallScroll()
{
    // The order matters: stopScroll() may start a bounce back, and stopAutoScroll() then ends that
    // as well.
    stopScroll();
    stopAutoScroll();
}

// Destinations.

Vec2 ScrollView::destinationOfPercentVertical(float percent) const
{
    const float minY = getContentSize().height - getInnerContainerSize().height;
    // Maps 0 to the top and 100 to the bottom. With a view of 300 and content of 500, minY is -200
    // and 25 percent gives -200 + 50 = -150.
    return Vec2(getInnerContainerPosition().x, minY + percent * minY / -100.0f);
}

Vec2 ScrollView::destinationOfPercentHorizontal(float percent) const
{
    const float w = getInnerContainerSize().width - getContentSize().width;
    // Maps 0 to the left edge and 100 to the right. With 200 units of hidden width, 25 percent
    // gives x = -50.
    return Vec2(w * percent / -100.0f, getInnerContainerPosition().y);
}

Vec2 ScrollView::destinationOfPercentBoth(const Vec2& percent) const
{
    const float minY = getContentSize().height - getInnerContainerSize().height;
    const float w = getInnerContainerSize().width - getContentSize().width;
    return Vec2(w * percent.x / -100.0f, minY + percent.y * minY / -100.0f);
}

void ScrollView::scrollToBottom(float timeInSec, bool attenuated)
{
    // Keeps the present x, so only the vertical position changes.
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(
        Vec2(getInnerContainerPosition().x, getContentSize().height - getInnerContainerSize().height), timeInSec,
        attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(Vec2(0.0f, getInnerContainerPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(
        Vec2(getContentSize().width - getInnerContainerSize().width, getInnerContainerPosition().y), timeInSec,
        attenuated);
}

void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated)
{
    // Corner targets move both axes, so a view limited to one direction ignores the request.
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollToDestination(Vec2(0.0f, getContentSize().height - getInnerContainerSize().height), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollToDestination(Vec2(getContentSize().width - getInnerContainerSize().width,
                                      getContentSize().height - getInnerContainerSize().height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollToDestination(Vec2::ZERO, timeInSec, attenuated);
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollToDestination(Vec2(getContentSize().width - getInnerContainerSize().width, 0.0f), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated)
{
    if (!std::isfinite(percent)) {
        return;
    }
    // The percent is not limited to 0 to 100. With minY at -200, 110 percent aims at y = 20, past
    // the bottom edge; a view without bounce stops at the edge instead.
    startAutoScrollToDestination(destinationOfPercentVertical(percent), timeInSec, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated)
{
    if (!std::isfinite(percent)) {
        return;
    }
    startAutoScrollToDestination(destinationOfPercentHorizontal(percent), timeInSec, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH || !finite(percent)) {
        return;
    }
    startAutoScrollToDestination(destinationOfPercentBoth(percent), timeInSec, attenuated);
}

void ScrollView::jumpToBottom()
{
    jumpToDestination(Vec2(getInnerContainerPosition().x, 0.0f));
}

void ScrollView::jumpToTop()
{
    jumpToDestination(Vec2(getInnerContainerPosition().x, getContentSize().height - getInnerContainerSize().height));
}

void ScrollView::jumpToLeft()
{
    jumpToDestination(Vec2(0.0f, getInnerContainerPosition().y));
}

void ScrollView::jumpToRight()
{
    jumpToDestination(Vec2(getContentSize().width - getInnerContainerSize().width, getInnerContainerPosition().y));
}

void ScrollView::jumpToTopLeft()
{
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2(0.0f, getContentSize().height - getInnerContainerSize().height));
}

void ScrollView::jumpToTopRight()
{
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2(getContentSize().width - getInnerContainerSize().width,
                           getContentSize().height - getInnerContainerSize().height));
}

void ScrollView::jumpToBottomLeft()
{
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight()
{
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2(getContentSize().width - getInnerContainerSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    // A percent that is not finite would carry through the arithmetic into the container's
    // position.
    if (!std::isfinite(percent)) {
        return;
    }
    jumpToDestination(destinationOfPercentVertical(percent));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    if (!std::isfinite(percent)) {
        return;
    }
    jumpToDestination(destinationOfPercentHorizontal(percent));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (_direction != Direction::BOTH || !finite(percent)) {
        return;
    }
    jumpToDestination(destinationOfPercentBoth(percent));
}

// With content exactly as large as the view there is nothing to scroll:
// the view is at its start, 0, instead of a division by zero.
float ScrollView::getScrolledPercentVertical() const
{
    const float minY = getContentSize().height - getInnerContainerSize().height;
    if (minY == 0.0f) {
        return 0.0f;
    }
    // Inverse of destinationOfPercentVertical(): with minY at -200, a y of -150 gives (1 - 0.75) *
    // 100 = 25. Content pulled past an edge gives values below 0 or above 100.
    return (1.0f - getInnerContainerPosition().y / minY) * 100.0f;
}

float ScrollView::getScrolledPercentHorizontal() const
{
    const float minX = getContentSize().width - getInnerContainerSize().width;
    if (minX == 0.0f) {
        return 0.0f;
    }
    // Both values are normally negative, so the quotient is positive: -50 of -200 gives 25
    // percent.
    return getInnerContainerPosition().x / minX * 100.0f;
}

Vec2 ScrollView::getScrolledPercentBothDirection() const
{
    return Vec2(getScrolledPercentHorizontal(), getScrolledPercentVertical());
}

} // namespace kite::ui
