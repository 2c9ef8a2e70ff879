/*
 * Builds joints that constrain only the angles or spin of two bodies and leave their positions
 * free: rotary springs, limits, ratchets, gears and motors. Values given to create are checked,
 * kept in fields and passed to Chipmunk by buildConstraints. Getters and setters work on the
 * pending values first and on the live constraint once it exists. Starting angles that create does
 * not take are measured from the bodies, and the sign of that difference depends on the
 * constraint.
 */
#include "physics/PhysicsJoints.h"

#include "console/Log.h"
#include "physics/PhysicsJointsSupport.h"
#include "physics/PhysicsValueChecks.h"

namespace kite {

using physics::acceptFinite;
using physics::cp;
using physics::toFloat;

namespace {

// The library divides by a gear's ratio.
bool acceptRatio(float ratio)
{
    // Negative zero compares equal to 0 and is refused too. NaN compares unequal and passes, so
    // create runs acceptFinite before this check.
    if (ratio == 0.0f) {
        logError("PhysicsJointGear: ratio 0 refused, the library divides by it");
        return false;
    }
    return true;
}

// Body A's library angle minus body B's, in radians.
float relativeAngle(PhysicsBody* a, PhysicsBody* b)
{
    // Subtracts in double and narrows only the result, which loses less when both angles are
    // large. Chipmunk angles keep counting past a full turn, so the result is not limited to one
    // turn. With A at 1.5 and B at 0.5 it is 1.0.
    return toFloat(cpBodyGetAngle(cp(a)) - cpBodyGetAngle(cp(b)));
}

} // namespace

PhysicsJointRotarySpring* PhysicsJointRotarySpring::create(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                           float damping)
{
    if (!acceptFinite("PhysicsJointRotarySpring: stiffness or damping", {stiffness, damping})) {
        return nullptr;
    }
    return createJoint<PhysicsJointRotarySpring>(a, b, [&](PhysicsJointRotarySpring& joint) {
        joint._stiffness = stiffness;
        joint._damping = damping;
    });
}

bool PhysicsJointRotarySpring::buildConstraints()
{
    // The rotary spring measures its angle as A minus B, the same order as relativeAngle, so the
    // angle at build time becomes the rest angle and the spring starts without torque.
    return addConstraint(cpDampedRotarySpringNew(cp(getBodyA()), cp(getBodyB()), relativeAngle(getBodyA(), getBodyB()),
                                                 _stiffness, _damping));
}

float PhysicsJointRotarySpring::getRestAngle() const
{
    // The rest angle is not a create argument and has no field. Until one is queued, the answer
    // follows the bodies and matches what buildConstraints would pass now.
    if (isPending()) {
        return pending().restAngle.orElse(relativeAngle(getBodyA(), getBodyB()));
    }
    return toFloat(cpDampedRotarySpringGetRestAngle(first()));
}

void PhysicsJointRotarySpring::setRestAngle(float restAngle)
{
    setOrQueue<float>("PhysicsJointRotarySpring: rest angle", pending().restAngle, restAngle,
                      [](cpConstraint* c, const float& v) { cpDampedRotarySpringSetRestAngle(c, v); });
}

float PhysicsJointRotarySpring::getStiffness() const
{
    return isPending() ? pending().stiffness.orElse(_stiffness) : toFloat(cpDampedRotarySpringGetStiffness(first()));
}

void PhysicsJointRotarySpring::setStiffness(float stiffness)
{
    setOrQueue<float>("PhysicsJointRotarySpring: stiffness", pending().stiffness, stiffness,
                      [](cpConstraint* c, const float& v) { cpDampedRotarySpringSetStiffness(c, v); });
}

float PhysicsJointRotarySpring::getDamping() const
{
    return isPending() ? pending().damping.orElse(_damping) : toFloat(cpDampedRotarySpringGetDamping(first()));
}

void PhysicsJointRotarySpring::setDamping(float damping)
{
    setOrQueue<float>("PhysicsJointRotarySpring: damping", pending().damping, damping,
                      [](cpConstraint* c, const float& v) { cpDampedRotarySpringSetDamping(c, v); });
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::create(PhysicsBody* a, PhysicsBody* b, float min, float max)
{
    if (!acceptFinite("PhysicsJointRotaryLimit: minimum or maximum", {min, max})) {
        return nullptr;
    }
    return createJoint<PhysicsJointRotaryLimit>(a, b, [&](PhysicsJointRotaryLimit& joint) {
        joint._min = min;
        joint._max = max;
    });
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::create(PhysicsBody* a, PhysicsBody* b)
{
    // With both limits at 0 the only allowed difference is none, so the joint pulls the two angles
    // equal instead of keeping the angle the bodies have now.
    return create(a, b, 0.0f, 0.0f);
}

bool PhysicsJointRotaryLimit::buildConstraints()
{
    // The limits apply to B's angle minus A's, the opposite order to relativeAngle. With limits
    // -0.5 and 0.5 and A at 1.0, B may turn freely between 0.5 and 1.5.
    return addConstraint(cpRotaryLimitJointNew(cp(getBodyA()), cp(getBodyB()), _min, _max));
}

float PhysicsJointRotaryLimit::getMin() const
{
    return isPending() ? pending().min.orElse(_min) : toFloat(cpRotaryLimitJointGetMin(first()));
}

void PhysicsJointRotaryLimit::setMin(float min)
{
    setOrQueue<float>("PhysicsJointRotaryLimit: minimum", pending().min, min,
                      [](cpConstraint* c, const float& v) { cpRotaryLimitJointSetMin(c, v); });
}

float PhysicsJointRotaryLimit::getMax() const
{
    return isPending() ? pending().max.orElse(_max) : toFloat(cpRotaryLimitJointGetMax(first()));
}

void PhysicsJointRotaryLimit::setMax(float max)
{
    setOrQueue<float>("PhysicsJointRotaryLimit: maximum", pending().max, max,
                      [](cpConstraint* c, const float& v) { cpRotaryLimitJointSetMax(c, v); });
}

PhysicsJointRatchet* PhysicsJointRatchet::create(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet)
{
    if (!acceptFinite("PhysicsJointRatchet: phase or ratchet", {phase, ratchet})) {
        return nullptr;
    }
    return createJoint<PhysicsJointRatchet>(a, b, [&](PhysicsJointRatchet& joint) {
        joint._phase = phase;
        joint._ratchet = ratchet;
    });
}

bool PhysicsJointRatchet::buildConstraints()
{
    // _ratchet is the angle between clicks, its sign picks the free direction, and _phase shifts
    // where the clicks lie. With phase 0 and ratchet 0.5, once B is 1.3 ahead of A the last click
    // is at 1.0, and B cannot turn back past it.
    return addConstraint(cpRatchetJointNew(cp(getBodyA()), cp(getBodyB()), _phase, _ratchet));
}

// relativeAngle gives A minus B, hence the minus sign: with A at 1.5 and B at 0.5 a pending
// ratchet reports -1.0. A queued angle takes precedence over this.
float PhysicsJointRatchet::getAngle() const
{
    // The library starts the ratchet at body B's angle minus body A's.
    return isPending() ? pending().angle.orElse(-relativeAngle(getBodyA(), getBodyB()))
                       : toFloat(cpRatchetJointGetAngle(first()));
}

void PhysicsJointRatchet::setAngle(float angle)
{
    setOrQueue<float>("PhysicsJointRatchet: angle", pending().angle, angle,
                      [](cpConstraint* c, const float& v) { cpRatchetJointSetAngle(c, v); });
}

float PhysicsJointRatchet::getPhase() const
{
    return isPending() ? pending().phase.orElse(_phase) : toFloat(cpRatchetJointGetPhase(first()));
}

void PhysicsJointRatchet::setPhase(float phase)
{
    setOrQueue<float>("PhysicsJointRatchet: phase", pending().phase, phase,
                      [](cpConstraint* c, const float& v) { cpRatchetJointSetPhase(c, v); });
}

float PhysicsJointRatchet::getRatchet() const
{
    return isPending() ? pending().ratchet.orElse(_ratchet) : toFloat(cpRatchetJointGetRatchet(first()));
}

void PhysicsJointRatchet::setRatchet(float ratchet)
{
    setOrQueue<float>("PhysicsJointRatchet: ratchet", pending().ratchet, ratchet,
                      [](cpConstraint* c, const float& v) { cpRatchetJointSetRatchet(c, v); });
}

PhysicsJointGear* PhysicsJointGear::create(PhysicsBody* a, PhysicsBody* b, float phase, float ratio)
{
    // The finite check comes first and short-circuits, so a NaN or infinite ratio is refused
    // before acceptRatio looks at it.
    if (!acceptFinite("PhysicsJointGear: phase or ratio", {phase, ratio}) || !acceptRatio(ratio)) {
        return nullptr;
    }
    return createJoint<PhysicsJointGear>(a, b, [&](PhysicsJointGear& joint) {
        joint._phase = phase;
        joint._ratio = ratio;
    });
}

bool PhysicsJointGear::buildConstraints()
{
    // The gear holds B's angle times _ratio, minus A's angle, at _phase. With ratio 2 and phase 0,
    // B stands at 0.5 when A stands at 1.0.
    return addConstraint(cpGearJointNew(cp(getBodyA()), cp(getBodyB()), _phase, _ratio));
}

float PhysicsJointGear::getPhase() const
{
    return isPending() ? pending().phase.orElse(_phase) : toFloat(cpGearJointGetPhase(first()));
}

void PhysicsJointGear::setPhase(float phase)
{
    setOrQueue<float>("PhysicsJointGear: phase", pending().phase, phase,
                      [](cpConstraint* c, const float& v) { cpGearJointSetPhase(c, v); });
}

float PhysicsJointGear::getRatio() const
{
    return isPending() ? pending().ratio.orElse(_ratio) : toFloat(cpGearJointGetRatio(first()));
}

void PhysicsJointGear::setRatio(float ratio)
{
    // Tested before the value is queued or applied, so a zero ratio is refused in both states and
    // the earlier ratio stays.
    if (!acceptRatio(ratio)) {
        return;
    }
    setOrQueue<float>("PhysicsJointGear: ratio", pending().ratio, ratio,
                      [](cpConstraint* c, const float& v) { cpGearJointSetRatio(c, v); });
}

PhysicsJointMotor* PhysicsJointMotor::create(PhysicsBody* a, PhysicsBody* b, float rate)
{
    if (!acceptFinite("PhysicsJointMotor: rate", {rate})) {
        return nullptr;
    }
    return createJoint<PhysicsJointMotor>(a, b, [&](PhysicsJointMotor& joint) { joint._rate = rate; });
}

bool PhysicsJointMotor::buildConstraints()
{
    // The motor drives A's angular velocity minus B's towards _rate, in radians per second. With
    // rate 2 and A held still, B turns at -2.
    return addConstraint(cpSimpleMotorNew(cp(getBodyA()), cp(getBodyB()), _rate));
}

float PhysicsJointMotor::getRate() const
{
    return isPending() ? pending().rate.orElse(_rate) : toFloat(cpSimpleMotorGetRate(first()));
}

void PhysicsJointMotor::setRate(float rate)
{
    setOrQueue<float>("PhysicsJointMotor: rate", pending().rate, rate,
                      [](cpConstraint* c, const float& v) { cpSimpleMotorSetRate(c, v); });
}

} // namespace kite
