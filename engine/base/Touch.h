#pragma once

#include "base/Ref.h"
#include "base/Vec2.h"

namespace kite {

// Where a pointer started, where it is and where it was at the previous
// update, in view coordinates (y down); the getLocation family returns GL
// coordinates (y up) through the director's conversion.
class PointerTrail {
public:
    // The first update fixes the start; with restartPrevious it also makes
    // the previous point the current one, so the first delta is zero.
    void moveTo(const Vec2& point, bool restartPrevious);

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

private:
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

// One contact point of a touch sequence, identified by the view's slot.
class Touch : public Ref, public PointerTrail {
public:
    Touch() = default;

    void setTouchInfo(int id, float x, float y) { setTouchInfo(id, x, y, 0.0f, 0.0f); }
    void setTouchInfo(int id, float x, float y, float force, float maxForce);

    int getID() const { return _id; }
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

private:
    int _id = 0;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

} // namespace kite
