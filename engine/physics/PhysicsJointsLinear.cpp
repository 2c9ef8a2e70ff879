/*
 * Builds joints that constrain where two bodies sit relative to each other, as Chipmunk pivot,
 * slide, pin, spring and groove constraints. Each full create rejects non-finite numbers and
 * stores the rest in the joint's fields; buildConstraints turns those fields into constraints on
 * the two bodies. While a joint is pending, getters answer with the queued value, or else with the
 * stored field or a fresh measurement. Once it is built they read the constraint itself, because
 * the setters do not write the fields.
 */
#include "physics/PhysicsJoints.h"

#include "2d/Node.h"
#include "console/Log.h"
#include "physics/PhysicsJointsSupport.h"
#include "physics/PhysicsValueChecks.h"

namespace kite {

using physics::acceptFinite;
using physics::cp;
using physics::toCp;
using physics::toFloat;
using physics::toVec2;

namespace {

// The world distance between anchor 1 on body A and anchor 2 on body B.
float anchorDistance(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    // With unrotated bodies at (0, 0) and (100, 0) and anchors (10, 0) and (-10, 0), the world
    // points are (10, 0) and (90, 0), so the result is 80. Callers must rule out null bodies.
    return a->local2World(anchr1).distance(b->local2World(anchr2));
}

} // namespace

PhysicsJointFixed* PhysicsJointFixed::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr)
{
    if (!acceptFinite("PhysicsJointFixed: anchor", anchr)) {
        return nullptr;
    }
    return createJoint<PhysicsJointFixed>(a, b, [&](PhysicsJointFixed& joint) { joint._anchr = anchr; });
}

bool PhysicsJointFixed::buildConstraints()
{
    // Checked before either node moves, so a failed check leaves both where they were.
    if (!getBodyA()->getNode() || !getBodyB()->getNode()) {
        logError("PhysicsJointFixed: both bodies need a node to move to the anchor");
        return false;
    }
    // cpPivotJointNew turns a world point into an anchor on each body using the body's transform
    // at that moment, so both nodes are put on the anchor before the pivot is created.
    getBodyA()->getNode()->setPosition(_anchr);
    getBodyB()->getNode()->setPosition(_anchr);
    if (!addConstraint(cpPivotJointNew(cp(getBodyA()), cp(getBodyB()), toCp(_anchr)))) {
        return false;
    }
    // The pivot alone would let the bodies turn about the point. Phase 0 and ratio 1 drive both
    // angles to the same value, so the bodies do not keep the angle they had between them: with A
    // at 0.5 rad and B at 0, the solver turns them until they match.
    if (!addConstraint(cpGearJointNew(cp(getBodyA()), cp(getBodyB()), 0.0, 1.0))) {
        return false;
    }
    // Both bodies were placed on one point, where overlapping shapes would push against the pivot.
    setCollisionEnabled(false);
    return true;
}

PhysicsJointPin* PhysicsJointPin::create(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot)
{
    if (!acceptFinite("PhysicsJointPin: pivot", pivot)) {
        return nullptr;
    }
    return createJoint<PhysicsJointPin>(a, b, [&](PhysicsJointPin& joint) { joint._anchr1 = pivot; });
}

PhysicsJointPin* PhysicsJointPin::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    if (!acceptFinite("PhysicsJointPin: anchors", {anchr1.x, anchr1.y, anchr2.x, anchr2.y})) {
        return nullptr;
    }
    return createJoint<PhysicsJointPin>(a, b, [&](PhysicsJointPin& joint) {
        joint._anchr1 = anchr1;
        joint._anchr2 = anchr2;
        // Marks the anchors as points in each body's own coordinates. Without it buildConstraints
        // takes _anchr1 as one world point and ignores _anchr2.
        joint._useSpecificAnchors = true;
    });
}

bool PhysicsJointPin::buildConstraints()
{
    if (_useSpecificAnchors) {
        return addConstraint(cpPivotJointNew2(cp(getBodyA()), cp(getBodyB()), toCp(_anchr1), toCp(_anchr2)));
    }
    // Chipmunk derives both local anchors from the world pivot now. For unrotated bodies at (0, 0)
    // and (100, 0), pivot (50, 0) becomes (50, 0) on A and (-50, 0) on B.
    return addConstraint(cpPivotJointNew(cp(getBodyA()), cp(getBodyB()), toCp(_anchr1)));
}

PhysicsJointLimit* PhysicsJointLimit::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                             float min, float max)
{
    if (!acceptFinite("PhysicsJointLimit: anchors, minimum or maximum",
                      {anchr1.x, anchr1.y, anchr2.x, anchr2.y, min, max})) {
        return nullptr;
    }
    return createJoint<PhysicsJointLimit>(a, b, [&](PhysicsJointLimit& joint) {
        joint._anchr1 = anchr1;
        joint._anchr2 = anchr2;
        joint._min = min;
        joint._max = max;
    });
}

PhysicsJointLimit* PhysicsJointLimit::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2)
{
    // The maximum is the anchor distance during this call, not at build time, so the joint acts
    // like a taut rope: the bodies may come closer but are held from moving further apart. Null
    // bodies skip the measurement, which would dereference them, and reach the full overload with
    // a maximum of 0.
    return create(a, b, anchr1, anchr2, 0.0f, a && b ? anchorDistance(a, b, anchr1, anchr2) : 0.0f);
}

bool PhysicsJointLimit::buildConstraints()
{
    // A slide joint acts only when the anchor distance leaves the range. With 20 and 80, a
    // distance of 50 is left alone and one of 90 is pulled back towards 80.
    return addConstraint(cpSlideJointNew(cp(getBodyA()), cp(getBodyB()), toCp(_anchr1), toCp(_anchr2), _min, _max));
}

Vec2 PhysicsJointLimit::getAnchr1() const
{
    // A queued anchor wins over the one given to create. After the build _anchr1 may be out of
    // date, as setAnchr1 does not write it, so the value comes from Chipmunk.
    return isPending() ? pending().anchr1.orElse(_anchr1) : toVec2(cpSlideJointGetAnchorA(first()));
}

void PhysicsJointLimit::setAnchr1(const Vec2& anchr)
{
    setOrQueue<Vec2>("PhysicsJointLimit: anchor 1", pending().anchr1, anchr,
                     [](cpConstraint* c, const Vec2& v) { cpSlideJointSetAnchorA(c, toCp(v)); });
}

Vec2 PhysicsJointLimit::getAnchr2() const
{
    return isPending() ? pending().anchr2.orElse(_anchr2) : toVec2(cpSlideJointGetAnchorB(first()));
}

void PhysicsJointLimit::setAnchr2(const Vec2& anchr)
{
    setOrQueue<Vec2>("PhysicsJointLimit: anchor 2", pending().anchr2, anchr,
                     [](cpConstraint* c, const Vec2& v) { cpSlideJointSetAnchorB(c, toCp(v)); });
}

float PhysicsJointLimit::getMin() const
{
    return isPending() ? pending().min.orElse(_min) : toFloat(cpSlideJointGetMin(first()));
}

void PhysicsJointLimit::setMin(float min)
{
    setOrQueue<float>("PhysicsJointLimit: minimum", pending().min, min,
                      [](cpConstraint* c, const float& v) { cpSlideJointSetMin(c, v); });
}

float PhysicsJointLimit::getMax() const
{
    return isPending() ? pending().max.orElse(_max) : toFloat(cpSlideJointGetMax(first()));
}

void PhysicsJointLimit::setMax(float max)
{
    setOrQueue<float>("PhysicsJointLimit: maximum", pending().max, max,
                      [](cpConstraint* c, const float& v) { cpSlideJointSetMax(c, v); });
}

PhysicsJointDistance* PhysicsJointDistance::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                   const Vec2& anchr2)
{
    if (!acceptFinite("PhysicsJointDistance: anchors", {anchr1.x, anchr1.y, anchr2.x, anchr2.y})) {
        return nullptr;
    }
    return createJoint<PhysicsJointDistance>(a, b, [&](PhysicsJointDistance& joint) {
        joint._anchr1 = anchr1;
        joint._anchr2 = anchr2;
    });
}

bool PhysicsJointDistance::buildConstraints()
{
    // No length is passed: cpPinJointNew measures the anchor distance as the bodies stand now and
    // holds it like a rigid rod. Moving a body before this point changes the rod's length.
    return addConstraint(cpPinJointNew(cp(getBodyA()), cp(getBodyB()), toCp(_anchr1), toCp(_anchr2)));
}

float PhysicsJointDistance::getDistance() const
{
    // No field stores a distance, so without a queued one the answer is what a pin built now would
    // take. If the anchors drift from 80 to 120 apart while the joint is pending, the result
    // follows from 80 to 120.
    if (isPending()) {
        return pending().distance.orElse(anchorDistance(getBodyA(), getBodyB(), _anchr1, _anchr2));
    }
    return toFloat(cpPinJointGetDist(first()));
}

void PhysicsJointDistance::setDistance(float distance)
{
    setOrQueue<float>("PhysicsJointDistance: distance", pending().distance, distance,
                      [](cpConstraint* c, const float& v) { cpPinJointSetDist(c, v); });
}

PhysicsJointSpring* PhysicsJointSpring::create(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                               float stiffness, float damping)
{
    if (!acceptFinite("PhysicsJointSpring: anchors, stiffness or damping",
                      {anchr1.x, anchr1.y, anchr2.x, anchr2.y, stiffness, damping})) {
        return nullptr;
    }
    return createJoint<PhysicsJointSpring>(a, b, [&](PhysicsJointSpring& joint) {
        joint._anchr1 = anchr1;
        joint._anchr2 = anchr2;
        joint._stiffness = stiffness;
        joint._damping = damping;
    });
}

bool PhysicsJointSpring::buildConstraints()
{
    // Measuring here makes the spring start relaxed, with no stiffness force until the anchor
    // distance changes. The measurement uses the anchors given to create, not queued ones.
    const float restLength = anchorDistance(getBodyA(), getBodyB(), _anchr1, _anchr2);
    return addConstraint(cpDampedSpringNew(cp(getBodyA()), cp(getBodyB()), toCp(_anchr1), toCp(_anchr2), restLength,
                                           _stiffness, _damping));
}

Vec2 PhysicsJointSpring::getAnchr1() const
{
    return isPending() ? pending().anchr1.orElse(_anchr1) : toVec2(cpDampedSpringGetAnchorA(first()));
}

void PhysicsJointSpring::setAnchr1(const Vec2& anchr)
{
    setOrQueue<Vec2>("PhysicsJointSpring: anchor 1", pending().anchr1, anchr,
                     [](cpConstraint* c, const Vec2& v) { cpDampedSpringSetAnchorA(c, toCp(v)); });
}

Vec2 PhysicsJointSpring::getAnchr2() const
{
    return isPending() ? pending().anchr2.orElse(_anchr2) : toVec2(cpDampedSpringGetAnchorB(first()));
}

void PhysicsJointSpring::setAnchr2(const Vec2& anchr)
{
    setOrQueue<Vec2>("PhysicsJointSpring: anchor 2", pending().anchr2, anchr,
                     [](cpConstraint* c, const Vec2& v) { cpDampedSpringSetAnchorB(c, toCp(v)); });
}

float PhysicsJointSpring::getRestLength() const
{
    // Repeats the measurement buildConstraints makes, from the same two fields, so the two agree
    // as long as the bodies stay put.
    if (isPending()) {
        return pending().restLength.orElse(anchorDistance(getBodyA(), getBodyB(), _anchr1, _anchr2));
    }
    return toFloat(cpDampedSpringGetRestLength(first()));
}

void PhysicsJointSpring::setRestLength(float restLength)
{
    setOrQueue<float>("PhysicsJointSpring: rest length", pending().restLength, restLength,
                      [](cpConstraint* c, const float& v) { cpDampedSpringSetRestLength(c, v); });
}

float PhysicsJointSpring::getStiffness() const
{
    return isPending() ? pending().stiffness.orElse(_stiffness) : toFloat(cpDampedSpringGetStiffness(first()));
}

void PhysicsJointSpring::setStiffness(float stiffness)
{
    setOrQueue<float>("PhysicsJointSpring: stiffness", pending().stiffness, stiffness,
                      [](cpConstraint* c, const float& v) { cpDampedSpringSetStiffness(c, v); });
}

float PhysicsJointSpring::getDamping() const
{
    return isPending() ? pending().damping.orElse(_damping) : toFloat(cpDampedSpringGetDamping(first()));
}

void PhysicsJointSpring::setDamping(float damping)
{
    setOrQueue<float>("PhysicsJointSpring: damping", pending().damping, damping,
                      [](cpConstraint* c, const float& v) { cpDampedSpringSetDamping(c, v); });
}

PhysicsJointGroove* PhysicsJointGroove::create(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                               const Vec2& anchr2)
{
    if (!acceptFinite("PhysicsJointGroove: groove or anchor",
                      {grooveA.x, grooveA.y, grooveB.x, grooveB.y, anchr2.x, anchr2.y})) {
        return nullptr;
    }
    return createJoint<PhysicsJointGroove>(a, b, [&](PhysicsJointGroove& joint) {
        joint._grooveA = grooveA;
        joint._grooveB = grooveB;
        joint._anchr2 = anchr2;
    });
}

bool PhysicsJointGroove::buildConstraints()
{
    // Both groove ends are in body A's coordinates and _anchr2 is in body B's. With ends (-50, 0)
    // and (50, 0), B's anchor can slide 100 units along a line that moves and turns with A.
    return addConstraint(
        cpGrooveJointNew(cp(getBodyA()), cp(getBodyB()), toCp(_grooveA), toCp(_grooveB), toCp(_anchr2)));
}

Vec2 PhysicsJointGroove::getGrooveA() const
{
    return isPending() ? pending().grooveA.orElse(_grooveA) : toVec2(cpGrooveJointGetGrooveA(first()));
}

void PhysicsJointGroove::setGrooveA(const Vec2& groove)
{
    // Chipmunk also recomputes the groove's direction from both ends, so moving one end can tilt
    // the whole groove.
    setOrQueue<Vec2>("PhysicsJointGroove: groove start", pending().grooveA, groove,
                     [](cpConstraint* c, const Vec2& v) { cpGrooveJointSetGrooveA(c, toCp(v)); });
}

Vec2 PhysicsJointGroove::getGrooveB() const
{
    return isPending() ? pending().grooveB.orElse(_grooveB) : toVec2(cpGrooveJointGetGrooveB(first()));
}

void PhysicsJointGroove::setGrooveB(const Vec2& groove)
{
    setOrQueue<Vec2>("PhysicsJointGroove: groove end", pending().grooveB, groove,
                     [](cpConstraint* c, const Vec2& v) { cpGrooveJointSetGrooveB(c, toCp(v)); });
}

Vec2 PhysicsJointGroove::getAnchr2() const
{
    return isPending() ? pending().anchr2.orElse(_anchr2) : toVec2(cpGrooveJointGetAnchorB(first()));
}

void PhysicsJointGroove::setAnchr2(const Vec2& anchr)
{
    setOrQueue<Vec2>("PhysicsJointGroove: anchor 2", pending().anchr2, anchr,
                     [](cpConstraint* c, const Vec2& v) { cpGrooveJointSetAnchorB(c, toCp(v)); });
}

} // namespace kite
