/*
 * Moves a node along a cardinal spline through a list of control points. Each update turns t into
 * a segment and a position within it, evaluates the curve from the four points around that
 * segment, and hands the result to the virtual updatePosition. The To forms treat the points as
 * positions, while the By forms add the position the node had at the start. _previousPosition
 * records what was last written, which lets update notice movement that came from elsewhere.
 */
#include "2d/SplineActions.h"

#include "2d/Node.h"
#include "2d/PointArray.h"
#include "base/RefHolding.h"
#include "console/Log.h"

namespace kite {

namespace {

constexpr float kCatmullRomTension = 0.5f;

} // namespace

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    return createWith<CardinalSplineTo>(
        [&](CardinalSplineTo& a) { return a.initWithDuration(duration, points, tension); });
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    // Two points make one segment; fewer would make startWithTarget divide by zero or by a wrapped
    // count.
    if (!points || points->count() < 2) {
        log("CardinalSplineTo::initWithDuration error: the path needs at least two control points");
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    assignRetained(_points, points);
    _tension = tension;
    return true;
}

CardinalSplineTo::~CardinalSplineTo()
{
    releaseAndClear(_points);
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    // The copy gets its own point array, so later edits to one path do not reach the other.
    return create(_duration, _points->clone(), _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return create(_duration, _points->reverse(), _tension);
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The share of t that each segment takes: five points form four segments of 0.25.
    _deltaT = 1.0f / static_cast<float>(_points->count() - 1);
    _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2(0, 0);
}

void CardinalSplineTo::update(float t)
{
    long segment = 0;
    float local = 0.0f;
    // The end is handled apart so that it does not depend on how the division rounds.
    if (t == 1.0f) {
        segment = static_cast<long>(_points->count()) - 1;
        local = 1.0f;
    } else {
        // With steps of 0.25, t = 0.6 falls in segment 2 at (0.6 - 0.5) / 0.25 = 0.4.
        segment = static_cast<long>(t / _deltaT);
        local = (t - _deltaT * static_cast<float>(segment)) / _deltaT;
    }
    // The indices run from -1 at the start to count + 1 at t = 1, so the lookup has to accept
    // values outside the array.
    Vec2 position = cardinalSplineAt(
        _points->getControlPointAtIndex(segment - 1), _points->getControlPointAtIndex(segment),
        _points->getControlPointAtIndex(segment + 1), _points->getControlPointAtIndex(segment + 2), _tension, local);
    // Whatever the target moved since this action last placed it was caused by something else,
    // such as another action running alongside.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0 || diff.y != 0) {
        _accumulatedDiff = _accumulatedDiff + diff;
        position = position + _accumulatedDiff;
    }
    updatePosition(position);
}

void CardinalSplineTo::updatePosition(const Vec2& position)
{
    _target->setPosition(position);
    // This must match the position just set, or the next update would take the spline's own step
    // for outside movement.
    _previousPosition = position;
}

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    return createWith<CardinalSplineBy>(
        [&](CardinalSplineBy& a) { return a.initWithDuration(duration, points, tension); });
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return create(_duration, _points->clone(), _tension);
}

PointArray* CardinalSplineBy::reversedRelativePoints(const PointArray* points)
{
    const std::vector<Vec2>& p = points->getControlPoints();
    // The differences go into a copy, so the source points stay unchanged while they are still
    // being read.
    PointArray* deltas = points->clone();
    for (size_t i = 1; i < p.size(); ++i) {
        deltas->replaceControlPoint(p[i] - p[i - 1], i);
    }
    PointArray* reversed = deltas->reverse();
    reversed->removeControlPointAtIndex(reversed->count() - 1);
    // For x offsets 0, 10, 30 the differences are 0, 10, 20, reversed 20, 10, 0. Dropping the last
    // and putting -0 in front leaves 0, 20, 10.
    reversed->insertControlPoint(-p[0], 0);
    for (size_t i = 1; i < reversed->count(); ++i) {
        const Vec2 previous = reversed->getControlPointAtIndex(static_cast<long>(i - 1));
        const Vec2 current = reversed->getControlPointAtIndex(static_cast<long>(i));
        // The previous entry has already been replaced, so this forms a running sum: 0, 20, 10
        // becomes 0, -20, -30, the way back as seen from the old end.
        reversed->replaceControlPoint(previous - current, i);
    }
    return reversed;
}

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    return create(_duration, reversedRelativePoints(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    // The curve yields offsets, and updatePosition needs this fixed origin to place them.
    _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& position)
{
    const Vec2 placed = position + _startPosition;
    _target->setPosition(placed);
    // The placed position is stored, not the offset, because update compares it with the target's
    // actual position.
    _previousPosition = placed;
}

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points)
{
    return createWith<CatmullRomTo>([&](CatmullRomTo& a) { return a.initWithDuration(duration, points); });
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points)
{
    // The base version is named explicitly because this two-argument overload hides it; the
    // tension is fixed here.
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return create(_duration, _points->clone());
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    // The points are absolute, so reversing their order is enough.
    return create(_duration, _points->reverse());
}

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points)
{
    return createWith<CatmullRomBy>([&](CatmullRomBy& a) { return a.initWithDuration(duration, points); });
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return create(_duration, _points->clone());
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    // Offsets are measured from the start, so the path back needs them recomputed as well as
    // reordered.
    return create(_duration, reversedRelativePoints(_points));
}

} // namespace kite
