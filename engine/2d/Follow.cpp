/*
 * Places the target at half the window plus the offset minus the followed node's position, which
 * cancels the node's movement on screen. Initialisation turns the world rectangle and window size
 * into limits for the target's position; step only clamps against them, and clone runs the same
 * arguments through initialisation again.
 */
#include "2d/Follow.h"

#include "2d/Node.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "console/Log.h"

#include <algorithm>

namespace kite {

namespace {

// value within [min(a, b), max(a, b)].
float clampBetween(float value, float a, float b)
{
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    return value < low ? low : std::min(value, high);
}

} // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    return createWithOffset(followedNode, 0, 0, rect);
}

Follow* Follow::createWithOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    return createWith<Follow>(
        [&](Follow& a) { return a.initWithTargetAndOffset(followedNode, xOffset, yOffset, rect); });
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    return initWithTargetAndOffset(followedNode, 0, 0, rect);
}

bool Follow::initWithTargetAndOffset(Node* followedNode, float xOffset, float yOffset, const Rect& rect)
{
    // Refusing null here is what lets isDone and step use the followed node without a check.
    if (!followedNode) {
        log("Follow::initWithTarget error: followedNode is nullptr!");
        return false;
    }
    assignRetained(_followedNode, followedNode);
    _worldRect = rect;
    _boundarySet = !(rect == Rect::ZERO);
    _boundaryFullyCovered = false;

    const Director* director = Director::getInstance();
    const Size window = director ? director->getWindowSize() : Size::ZERO;
    _fullScreenSize = Vec2(window.width, window.height);
    _halfScreenSize = Vec2(window.width * 0.5f + xOffset, window.height * 0.5f + yOffset);
    _offsetX = xOffset;
    _offsetY = yOffset;

    if (_boundarySet) {
        // The limits are target positions, hence the negation: the target moves left to show what
        // lies to the right. With a window 800 wide and a rectangle from 0 to 2000, x runs from
        // -(2000 - 800) = -1200 to 0.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        // A rectangle smaller than the window on an axis holds the view at
        // its middle on that axis.
        if (_rightBoundary < _leftBoundary) {
            // A rectangle from 0 to 600 in a window 800 wide gives left 200 and right 0; both
            // become 100, leaving 100 free on either side.
            _rightBoundary = _leftBoundary = (_rightBoundary + _leftBoundary) * 0.5f;
        }
        if (_topBoundary < _bottomBoundary) {
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) * 0.5f;
        }
        _boundaryFullyCovered = _topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary;
    }
    return true;
}

Follow::~Follow()
{
    releaseAndClear(_followedNode);
}

bool Follow::isDone() const
{
    return !_followedNode->isRunning();
}

void Follow::step(float)
{
    if (!_target) {
        return;
    }
    const Vec2 held = _halfScreenSize - _followedNode->getPosition();
    if (!_boundarySet) {
        _target->setPosition(held);
    } else if (!_boundaryFullyCovered) {
        // When both axes are pinned this branch is skipped too, and the target keeps the position
        // it has.
        _target->setPosition(Vec2(clampBetween(held.x, _leftBoundary, _rightBoundary),
                                  clampBetween(held.y, _bottomBoundary, _topBoundary)));
    }
}

Follow* Follow::clone() const
{
    return createWithOffset(_followedNode, _offsetX, _offsetY, _worldRect);
}

} // namespace kite
