/*
 * Drives an inner action along a cubic Bezier curve: update maps t through the four control values
 * and hands the result on. Copies and reverses are built through one shared factory.
 */
#include "2d/EaseActions.h"

namespace kite {

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    return createWith<EaseBezierAction>([action](EaseBezierAction& e) { return e.initWithAction(action); });
}

EaseBezierAction* EaseBezierAction::createWithPoints(ActionInterval* action, float p0, float p1, float p2, float p3)
{
    EaseBezierAction* ease = create(action);
    // A null from create is passed on, so control values are set only on a real action.
    if (ease) {
        ease->setBezierControlPoints(p0, p1, p2, p3);
    }
    return ease;
}

void EaseBezierAction::setBezierControlPoints(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

void EaseBezierAction::update(float t)
{
    _inner->update(easing::bezier(_p0, _p1, _p2, _p3, t));
}

EaseBezierAction* EaseBezierAction::clone() const
{
    return createWithPoints(_inner->clone(), _p0, _p1, _p2, _p3);
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    return createWithPoints(innerReverse(), _p3, _p2, _p1, _p0);
}

} // namespace kite
