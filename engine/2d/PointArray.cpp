/*
 * Stores spline control points in a vector and evaluates one cardinal-spline segment from four of
 * them. Making, reversing and cloning all go through create, so the arrays they return are
 * autoreleased and may be null when allocation fails. Reading clamps its index, while inserting,
 * replacing and removing use theirs as given.
 */
#include "2d/PointArray.h"

#include <algorithm>
#include <utility>

namespace kite {

PointArray* PointArray::create(size_t capacity)
{
    auto* points = new (std::nothrow) PointArray;
    if (points && points->initWithCapacity(capacity)) {
        points->autorelease();
        return points;
    }
    delete points;
    return nullptr;
}

bool PointArray::initWithCapacity(size_t capacity)
{
    _controlPoints.reserve(capacity);
    return true;
}

void PointArray::addControlPoint(const Vec2& point)
{
    _controlPoints.push_back(point);
}

void PointArray::insertControlPoint(const Vec2& point, size_t index)
{
    _controlPoints.insert(_controlPoints.begin() + static_cast<std::ptrdiff_t>(index), point);
}

// index must be below count(); it is not checked.
void PointArray::replaceControlPoint(const Vec2& point, size_t index)
{
    _controlPoints[index] = point;
}

// index must be below count(), as erasing at the end is undefined.
void PointArray::removeControlPointAtIndex(size_t index)
{
    _controlPoints.erase(_controlPoints.begin() + static_cast<std::ptrdiff_t>(index));
}

Vec2 PointArray::getControlPointAtIndex(long index) const
{
    // Must come before the clamp: with no points last would be -1, below the lower bound, which
    // std::clamp does not allow.
    if (_controlPoints.empty()) {
        return {};
    }
    const long last = static_cast<long>(_controlPoints.size()) - 1;
    return _controlPoints[static_cast<size_t>(std::clamp(index, 0L, last))];
}

void PointArray::setControlPoints(std::vector<Vec2> controlPoints)
{
    _controlPoints = std::move(controlPoints);
}

PointArray* PointArray::reverse() const
{
    PointArray* reversed = create(_controlPoints.size());
    if (reversed) {
        reversed->_controlPoints.assign(_controlPoints.rbegin(), _controlPoints.rend());
    }
    return reversed;
}

void PointArray::reverseInline()
{
    std::reverse(_controlPoints.begin(), _controlPoints.end());
}

PointArray* PointArray::clone() const
{
    PointArray* copy = create(_controlPoints.size());
    if (copy) {
        copy->_controlPoints = _controlPoints;
    }
    return copy;
}

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Scales the tangents, which are s * (p2 - p0) at p1 and s * (p3 - p1) at p2. Tension 0 gives
    // s = 0.5; tension 1 gives 0, and the point then stays on the line from p1 to p2.
    const float s = (1.0f - tension) / 2.0f;
    const float b1 = s * (-t3 + 2.0f * t2 - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    // The four weights add up to 1. At t = 0 only b2 is left, giving p1, and at t = 1 only b3,
    // giving p2. With tension 0 and t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    return {p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4};
}

} // namespace kite
