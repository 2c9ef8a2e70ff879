#pragma once

#include "2d/Action.h"
#include "base/Vec2.h"

namespace kite {

class PointArray;

// Moves the target along the cardinal spline through absolute control
// points. Movements others make to the target while it runs are added to
// the path, so moves stack. A path needs at least two points: fewer are
// refused (logged, null from create).
class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);
    bool initWithDuration(float duration, PointArray* points, float tension);
    ~CardinalSplineTo() override;

    PointArray* getPoints() const { return _points; }
    float getTension() const { return _tension; }

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    virtual void updatePosition(const Vec2& position);

protected:
    PointArray* _points = nullptr;
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

// The control points are relative to where the target stands at the start.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy* clone() const override;
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& position) override;

    // The relative path back to the start, relative to the end point.
    static PointArray* reversedRelativePoints(const PointArray* points);

protected:
    Vec2 _startPosition;
};

// The Catmull-Rom forms: tension 0.5.
class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

} // namespace kite
