/*
 * Records a pointer's start, current and previous points in view coordinates and converts them
 * through the director only when asked.
 */
#include "base/Touch.h"

#include "base/Director.h"

namespace kite {

void PointerTrail::moveTo(const Vec2& point, bool restartPrevious)
{
    _prevPoint = _point;
    _point = point;
    // Nothing resets this flag, so a new touch sequence needs a new object. After a first update
    // at (10, 20) and a second at (13, 24), the start and previous points are (10, 20).
    if (!_startPointCaptured) {
        _startPoint = _point;
        if (restartPrevious) {
            _prevPoint = _point;
        }
        _startPointCaptured = true;
    }
}

Vec2 PointerTrail::getLocation() const
{
    return Director::getInstance()->convertToGL(_point);
}

Vec2 PointerTrail::getPreviousLocation() const
{
    return Director::getInstance()->convertToGL(_prevPoint);
}

Vec2 PointerTrail::getStartLocation() const
{
    return Director::getInstance()->convertToGL(_startPoint);
}

Vec2 PointerTrail::getDelta() const
{
    // Subtracts converted points, so moving down the view gives a negative y.
    return getLocation() - getPreviousLocation();
}

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce)
{
    _id = id;
    moveTo(Vec2(x, y), true);
    _curForce = force;
    _maxForce = maxForce;
}

} // namespace kite
