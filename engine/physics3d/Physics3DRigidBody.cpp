/*
 * Wraps a Bullet rigid body together with its motion state, its retained shape and its
 * constraints. init builds these in the order Bullet needs, and the destructor takes them apart so
 * that no constraint is left in a world with a freed body. Two lists matter: _constraints holds
 * retained constraints, while _constraintsMade holds plain pointers to those naming this body.
 * Most other methods convert their arguments and forward to Bullet.
 */
#include "physics3d/Physics3DRigidBody.h"

#include "console/Log.h"
#include "physics3d/Physics3DConstraint.h"
#include "physics3d/Physics3DConversions.h"
#include "physics3d/Physics3DShape.h"
#include "physics3d/Physics3DWorld.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace kite {

Physics3DRigidBody* Physics3DRigidBody::create(const Physics3DRigidBodyInfo& info)
{
    auto* body = new (std::nothrow) Physics3DRigidBody;
    if (!body) {
        return nullptr;
    }
    if (!body->init(info)) {
        // The destructor also cleans up after a partial init, which is why it tests _shape before
        // releasing it.
        delete body;
        return nullptr;
    }
    body->autorelease();
    return body;
}

bool Physics3DRigidBody::init(const Physics3DRigidBodyInfo& info)
{
    if (!info.shape) {
        return false;
    }
    // Tested before the comparison with zero, which NaN and infinity would pass and so reach the
    // inertia calculation.
    if (!std::isfinite(info.mass)) {
        logError("Physics3DRigidBody: mass %g refused, it is not finite", info.mass);
        return false;
    }
    btVector3 inertia = toBtVector3(info.localInertia);
    // For a moving body the shape's result replaces info.localInertia. A mass of 0 makes a static
    // body in Bullet and skips the calculation.
    if (info.mass != 0.0f) {
        info.shape->getBtShape()->calculateLocalInertia(info.mass, inertia);
    }
    // Made before the body because btRigidBody reads its starting pose from the motion state.
    _motionState = new btDefaultMotionState(toBtTransform(info.startTransform));
    if (!_motionState) {
        return false;
    }
    _body = new btRigidBody(info.mass, _motionState, info.shape->getBtShape(), inertia);
    if (!_body) {
        return false;
    }
    // The friction, restitution and continuous-collision methods of the base class work through
    // this pointer.
    _collisionObject = _body;
    _shape = info.shape;
    // Bullet keeps only a plain pointer to the shape, so this reference keeps it alive as long as
    // the body.
    _shape->retain();
    if (info.disableSleep) {
        _body->setActivationState(DISABLE_DEACTIVATION);
    }
    return true;
}

Physics3DRigidBody::~Physics3DRigidBody()
{
    // A constraint still in a world leaves it, and the other body with it:
    // Bullet must not keep a constraint on a body that is gone.
    for (Physics3DConstraintObject* constraint : std::vector<Physics3DConstraintObject*>(_constraints)) {
        // The loop walks a copy, so dropConstraint may change _constraints without upsetting it.
        if (constraint->getWorld()) {
            Physics3DWorld::dropConstraint(constraint);
        }
    }
    for (Physics3DConstraintObject* constraint : _constraints) {
        // A constraint that dies here calls forgetConstraintMade and leaves _constraintsMade, so
        // the next loop meets only constraints that others still hold.
        constraint->release();
    }
    _constraints.clear();
    for (Physics3DConstraintObject* constraint : std::exchange(_constraintsMade, {})) {
        // Nulls this body in each survivor and marks it dead; its destructor will then not call
        // back into freed memory.
        constraint->forgetBody(this);
    }
    delete _motionState;
    delete _body;
    if (_shape) {
        _shape->release();
    }
}

void Physics3DRigidBody::forgetConstraintMade(const Physics3DConstraintObject* constraint)
{
    // Nothing is released, as this list holds no references. Every matching entry goes, and a
    // constraint not listed is harmless.
    _constraintsMade.erase(std::remove(_constraintsMade.begin(), _constraintsMade.end(), constraint),
                           _constraintsMade.end());
}

Mat4 Physics3DRigidBody::getWorldTransform() const
{
    // Read from the body and not from the motion state, which Bullet may fill with an interpolated
    // pose.
    return toMat4(_body->getWorldTransform());
}

void Physics3DRigidBody::setActive(bool active)
{
    // Bullet ignores this call while the body is in DISABLE_DEACTIVATION, so a body made with
    // disableSleep stays awake.
    _body->setActivationState(active ? ACTIVE_TAG : WANTS_DEACTIVATION);
}

void Physics3DRigidBody::setKinematic(bool kinematic)
{
    const int flags = _body->getCollisionFlags();
    if (kinematic) {
        // Only the kinematic bit changes: flags of 1 become 3. Sleep is turned off because Bullet
        // would otherwise stop following a body that the program moves.
        _body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        _body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        _body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        _body->setActivationState(ACTIVE_TAG);
    }
}

bool Physics3DRigidBody::isKinematic() const
{
    return _body && _body->isKinematicObject();
}

void Physics3DRigidBody::addConstraint(Physics3DConstraintObject* constraint)
{
    // A constraint is listed and retained once however often it is added, so a single removal
    // balances it. It must not be null.
    if (std::find(_constraints.begin(), _constraints.end(), constraint) == _constraints.end()) {
        constraint->retain();
        _constraints.push_back(constraint);
    }
}

void Physics3DRigidBody::removeConstraint(Physics3DConstraintObject* constraint)
{
    auto found = std::find(_constraints.begin(), _constraints.end(), constraint);
    if (found != _constraints.end()) {
        // Erased before the release, which may destroy the constraint and call back into this
        // body. The constraint is not taken out of its world here.
        _constraints.erase(found);
        constraint->release();
    }
}

void Physics3DRigidBody::removeConstraint(unsigned int index)
{
    // An index past the end is ignored, including a negative number converted to unsigned.
    if (index < _constraints.size()) {
        removeConstraint(_constraints[index]);
    }
}

void Physics3DRigidBody::applyForce(const Vec3& force, const Vec3& relativePosition)
{
    // The position is an offset from the centre of mass in world axes. With factors of 1, a force
    // (0, 10, 0) at (2, 0, 0) adds a torque of (0, 0, 20).
    _body->applyForce(toBtVector3(force), toBtVector3(relativePosition));
}

void Physics3DRigidBody::applyImpulse(const Vec3& impulse, const Vec3& relativePosition)
{
    _body->applyImpulse(toBtVector3(impulse), toBtVector3(relativePosition));
}

void Physics3DRigidBody::applyCentralForce(const Vec3& force)
{
    _body->applyCentralForce(toBtVector3(force));
}

void Physics3DRigidBody::applyCentralImpulse(const Vec3& impulse)
{
    // Changes the velocity at once, where a force waits for the step: an impulse of 10 on a mass
    // of 2 adds 5.
    _body->applyCentralImpulse(toBtVector3(impulse));
}

void Physics3DRigidBody::applyTorque(const Vec3& torque)
{
    _body->applyTorque(toBtVector3(torque));
}

void Physics3DRigidBody::applyTorqueImpulse(const Vec3& torque)
{
    _body->applyTorqueImpulse(toBtVector3(torque));
}

void Physics3DRigidBody::applyDamping(float timeStep)
{
    // Scales the velocities by (1 - damping) to the power of timeStep: damping 0.5 over 1 second
    // halves them. Bullet does this in its own step too, so a call here adds to it.
    _body->applyDamping(timeStep);
}

void Physics3DRigidBody::setLinearVelocity(const Vec3& velocity)
{
    _body->setLinearVelocity(toBtVector3(velocity));
}

Vec3 Physics3DRigidBody::getLinearVelocity() const
{
    return toVec3(_body->getLinearVelocity());
}

void Physics3DRigidBody::setAngularVelocity(const Vec3& velocity)
{
    _body->setAngularVelocity(toBtVector3(velocity));
}

Vec3 Physics3DRigidBody::getAngularVelocity() const
{
    return toVec3(_body->getAngularVelocity());
}

void Physics3DRigidBody::setLinearFactor(const Vec3& factor)
{
    // Scales movement per world axis; a 0 stops forces and impulses from moving the body along
    // that axis.
    _body->setLinearFactor(toBtVector3(factor));
}

Vec3 Physics3DRigidBody::getLinearFactor() const
{
    return toVec3(_body->getLinearFactor());
}

void Physics3DRigidBody::setAngularFactor(const Vec3& factor)
{
    _body->setAngularFactor(toBtVector3(factor));
}

void Physics3DRigidBody::setAngularFactor(float factor)
{
    _body->setAngularFactor(factor);
}

Vec3 Physics3DRigidBody::getAngularFactor() const
{
    return toVec3(_body->getAngularFactor());
}

void Physics3DRigidBody::setCenterOfMassTransform(const Mat4& transform)
{
    // While a component syncs NODE_TO_PHYSICS, beforeStep replaces this pose with the node's.
    _body->setCenterOfMassTransform(toBtTransform(transform));
}

Mat4 Physics3DRigidBody::getCenterOfMassTransform() const
{
    return toMat4(_body->getCenterOfMassTransform());
}

void Physics3DRigidBody::setDamping(float linear, float angular)
{
    // Bullet clamps both values to the range 0 to 1.
    _body->setDamping(linear, angular);
}

float Physics3DRigidBody::getLinearDamping() const
{
    return _body->getLinearDamping();
}

float Physics3DRigidBody::getAngularDamping() const
{
    return _body->getAngularDamping();
}

float Physics3DRigidBody::getInvMass() const
{
    return _body->getInvMass();
}

void Physics3DRigidBody::setGravity(const Vec3& acceleration)
{
    // Bullet's addRigidBody normally gives a moving body the world's gravity, so a value of its
    // own has to be set after it joins.
    _body->setGravity(toBtVector3(acceleration));
}

Vec3 Physics3DRigidBody::getGravity() const
{
    return toVec3(_body->getGravity());
}

void Physics3DRigidBody::setInvInertiaDiagLocal(const Vec3& inertia)
{
    // Takes inverse values: an inertia of 4 is passed as 0.25, and 0 means the body cannot be
    // turned about that axis.
    _body->setInvInertiaDiagLocal(toBtVector3(inertia));
}

Vec3 Physics3DRigidBody::getInvInertiaDiagLocal() const
{
    return toVec3(_body->getInvInertiaDiagLocal());
}

void Physics3DRigidBody::setMassProps(float mass, const Vec3& inertia)
{
    if (!std::isfinite(mass)) {
        logError("Physics3DRigidBody: mass %g refused, it is not finite", mass);
        return;
    }
    // Unlike init, this does not derive the inertia from the shape; the caller supplies it. A mass
    // of 0 makes the body static.
    _body->setMassProps(mass, toBtVector3(inertia));
}

Vec3 Physics3DRigidBody::getTotalForce() const
{
    // The sum of forces applied since Bullet last cleared them, after the linear factor.
    return toVec3(_body->getTotalForce());
}

Vec3 Physics3DRigidBody::getTotalTorque() const
{
    return toVec3(_body->getTotalTorque());
}

} // namespace kite
