#pragma once

#include "2d/Action.h"
#include "base/Ref.h"
#include "base/Vec2.h"

#include <vector>

namespace kite {

// An ordered list of control points for cardinal splines, held by value.
// The spline actions move nodes along them and the draw node draws them.
class PointArray : public Ref, public Clonable {
public:
    // An empty, autoreleased array with room for capacity points.
    static PointArray* create(size_t capacity);
    bool initWithCapacity(size_t capacity);

    void addControlPoint(const Vec2& point);
    // Inserts before index (0 to count); callers pass a valid index.
    void insertControlPoint(const Vec2& point, size_t index);
    void replaceControlPoint(const Vec2& point, size_t index);
    void removeControlPointAtIndex(size_t index);

    // The point at index clamped into the array: a negative index gives the
    // first point, one past the end the last. An empty array gives (0, 0).
    Vec2 getControlPointAtIndex(long index) const;

    size_t count() const { return _controlPoints.size(); }
    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    void setControlPoints(std::vector<Vec2> controlPoints);

    // A new autoreleased array with the points in reverse order.
    PointArray* reverse() const;
    void reverseInline();

    PointArray* clone() const override;

private:
    std::vector<Vec2> _controlPoints;
};

// The point at t (0 to 1) of the cardinal-spline segment from p1 to p2, with
// p0 and p3 its neighbours; tension 0.5 gives the Catmull-Rom curve.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace kite
