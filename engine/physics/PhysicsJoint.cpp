#include "physics/PhysicsJoint.h"

#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsValueChecks.h"
#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kite {

namespace {

void unlink(std::vector<PhysicsJoint*>& joints, PhysicsJoint* joint)
{
    joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
}

// The share of the error left after a step: 0.85 to the 60th power.
const double kErrorBias = std::pow(1.0 - 0.15, 60.0);

// A constraint of a joint deleted while its space stepped or was queried
// (from a contact callback): the space still lists it, so it leaves and is
// freed once the space lets go.
void freeOnceUnlocked(cpSpace* space, void* key, void*)
{
    auto* constraint = static_cast<cpConstraint*>(key);
    if (cpSpaceContainsConstraint(space, constraint)) {
        cpSpaceRemoveConstraint(space, constraint);
    }
    cpConstraintFree(constraint);
}

void freeConstraint(cpConstraint* constraint)
{
    cpSpace* space = cpConstraintGetSpace(constraint);
    if (space && cpSpaceIsLocked(space)) {
        cpSpaceAddPostStepCallback(space, freeOnceUnlocked, constraint, nullptr);
        return;
    }
    if (space) {
        cpSpaceRemoveConstraint(space, constraint);
    }
    cpConstraintFree(constraint);
}

} // namespace

PhysicsJoint::PhysicsJoint() : _maxForce(FLT_MAX) {}

PhysicsJoint::~PhysicsJoint()
{
    if (_world) {
        _world->forgetJoint(this);
    }
    if (_bodyA) {
        unlink(_bodyA->_joints, this);
    }
    if (_bodyB) {
        unlink(_bodyB->_joints, this);
    }
    for (cpConstraint* constraint : _constraints) {
        freeConstraint(constraint);
    }
}

bool PhysicsJoint::acceptsValue(const char* what, float value)
{
    return physics::acceptFinite(what, {value});
}

bool PhysicsJoint::acceptsValue(const char* what, const Vec2& value)
{
    return physics::acceptFinite(what, value);
}

bool PhysicsJoint::bindBodies(PhysicsBody* a, PhysicsBody* b)
{
    if (!a || !b) {
        logError("PhysicsJoint: a joint needs two bodies");
        return false;
    }
    // Chipmunk links a constraint into each body's list: one body twice
    // corrupts that list.
    if (a == b) {
        logError("PhysicsJoint: a joint needs two different bodies");
        return false;
    }
    _bodyA = a;
    _bodyB = b;
    a->_joints.push_back(this);
    b->_joints.push_back(this);
    return true;
}

bool PhysicsJoint::addConstraint(cpConstraint* constraint)
{
    if (!constraint) {
        return false;
    }
    _constraints.push_back(constraint);
    return true;
}

void PhysicsJoint::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (_world) {
        if (enabled) {
            _world->addJoint(this);
        } else {
            _world->removeJoint(this, false);
        }
    }
}

void PhysicsJoint::removeFromWorld()
{
    if (_world) {
        _world->removeJoint(this, false);
    }
}

void PhysicsJoint::setMaxForce(float force)
{
    if (!acceptsValue("PhysicsJoint: maximum force", force)) {
        return;
    }
    if (force < 0.0f) {
        logError("PhysicsJoint: maximum force %g refused, it must not be negative", force);
        return;
    }
    // A pending joint's constraints take it when they are built.
    _maxForce = force;
    for (cpConstraint* constraint : _constraints) {
        cpConstraintSetMaxForce(constraint, force);
    }
}

bool PhysicsJoint::bodiesCanMove() const
{
    if (!needsAMovingBody() || _bodyA->isDynamic() || _bodyB->isDynamic()) {
        return true;
    }
    logError("PhysicsJoint: a joint of this kind between two bodies that do not move is refused");
    return false;
}

bool PhysicsJoint::setUpConstraints()
{
    cpSpace* space = _world->getChipmunkSpace();
    // The library would divide by the pair's summed inverse masses: 0.
    if (!bodiesCanMove()) {
        return false;
    }
    if (!_constraintsPending) {
        // Built before and taken out of the space when the joint was removed.
        for (cpConstraint* constraint : _constraints) {
            if (!cpSpaceContainsConstraint(space, constraint)) {
                cpSpaceAddConstraint(space, constraint);
            }
        }
        return true;
    }
    if (!buildConstraints()) {
        return false;
    }
    for (cpConstraint* constraint : _constraints) {
        cpConstraintSetMaxForce(constraint, _maxForce);
        cpConstraintSetErrorBias(constraint, kErrorBias);
        cpSpaceAddConstraint(space, constraint);
    }
    _constraintsPending = false;
    return true;
}

void PhysicsJoint::runPendingSetters()
{
    const std::vector<std::function<void()>> setters = std::move(_pendingSetters);
    _pendingSetters.clear();
    for (const auto& setter : setters) {
        setter();
    }
}

} // namespace kite
