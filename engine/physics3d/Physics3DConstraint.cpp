/*
 * Makes point-to-point constraints and keeps the links between them and their bodies correct
 * whichever side goes first. Both factories hand a new Bullet constraint to adopt, whose
 * constructor call registers the wrapper with each body. A dying constraint takes itself off the
 * bodies still there, while a dying body calls forgetBody.
 */
#include "physics3d/Physics3DConstraint.h"

#include "physics3d/Physics3DConversions.h"
#include "physics3d/Physics3DRigidBody.h"

#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <new>

namespace kite {

Physics3DConstraintObject::Physics3DConstraintObject(btTypedConstraint* constraint, Physics3DRigidBody* bodyA,
                                                     Physics3DRigidBody* bodyB)
    : _constraint(constraint), _bodyA(bodyA), _bodyB(bodyB)
{
    // bodyA must not be null, which both factories check; bodyB is null for a constraint to the
    // world.
    _bodyA->noteConstraintMade(this);
    if (_bodyB) {
        _bodyB->noteConstraintMade(this);
    }
}

Physics3DConstraintObject::~Physics3DConstraintObject()
{
    // A body that went first has been nulled by forgetBody, so no freed body is called.
    for (Physics3DRigidBody* body : {_bodyA, _bodyB}) {
        if (body) {
            body->forgetConstraintMade(this);
        }
    }
    delete _constraint;
}

void Physics3DConstraintObject::forgetBody(const Physics3DRigidBody* body)
{
    // Both ends are tested because one body may be at both. The flag is needed since a null _bodyB
    // alone also describes a live constraint to the world.
    if (_bodyA == body) {
        _bodyA = nullptr;
        _dead = true;
    }
    if (_bodyB == body) {
        _bodyB = nullptr;
        _dead = true;
    }
}

Physics3DConstraintObject* Physics3DConstraintObject::adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA,
                                                            Physics3DRigidBody* bodyB)
{
    if (!constraint) {
        return nullptr;
    }
    // Ownership of the Bullet constraint passes in here, so it is deleted if the wrapper cannot be
    // allocated.
    auto* object = new (std::nothrow) Physics3DConstraintObject(constraint, bodyA, bodyB);
    if (!object) {
        delete constraint;
        return nullptr;
    }
    object->autorelease();
    return object;
}

Physics3DConstraintObject* Physics3DConstraintObject::createPointToPoint(Physics3DRigidBody* body, const Vec3& pivot)
{
    if (!body) {
        return nullptr;
    }
    return adopt(new btPoint2PointConstraint(*body->getBtBody(), toBtVector3(pivot)), body, nullptr);
}

Physics3DConstraintObject* Physics3DConstraintObject::createPointToPoint(Physics3DRigidBody* bodyA,
                                                                         Physics3DRigidBody* bodyB, const Vec3& pivotA,
                                                                         const Vec3& pivotB)
{
    if (!bodyA || !bodyB) {
        return nullptr;
    }
    return adopt(
        new btPoint2PointConstraint(*bodyA->getBtBody(), *bodyB->getBtBody(), toBtVector3(pivotA), toBtVector3(pivotB)),
        bodyA, bodyB);
}

} // namespace kite
