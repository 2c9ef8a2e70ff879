#pragma once

#include "base/Ref.h"
#include "base/Vec3.h"

class btTypedConstraint;

namespace kite {

class Physics3DRigidBody;
class Physics3DWorld;

// A Bullet constraint between one rigid body and the world or between two
// bodies; it owns the Bullet constraint. The bodies are not retained: a body
// lists (and retains) its constraints instead, and a body that goes takes
// its constraints out of their world and leaves them dead: a world refuses
// a dead constraint, whose Bullet constraint still names the freed body.
class Physics3DConstraintObject : public Ref {
public:
    // Pins the body's local pivot to where it is in the world now.
    static Physics3DConstraintObject* createPointToPoint(Physics3DRigidBody* body, const Vec3& pivot);
    // Joins the two bodies at their local pivots.
    static Physics3DConstraintObject* createPointToPoint(Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB,
                                                         const Vec3& pivotA, const Vec3& pivotB);

    btTypedConstraint* getBtConstraint() const { return _constraint; }
    // Null once that body is gone.
    Physics3DRigidBody* getBodyA() const { return _bodyA; }
    // Null for a constraint to the world, and once that body is gone.
    Physics3DRigidBody* getBodyB() const { return _bodyB; }
    bool isDead() const { return _dead; }
    // The world whose Bullet world holds it (one at a time), or null.
    Physics3DWorld* getWorld() const { return _world; }

private:
    friend class Physics3DRigidBody;
    friend class Physics3DWorld;

    Physics3DConstraintObject(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);
    ~Physics3DConstraintObject() override;
    // Called by a body as it goes.
    void forgetBody(const Physics3DRigidBody* body);
    static Physics3DConstraintObject* adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA,
                                            Physics3DRigidBody* bodyB);

    btTypedConstraint* _constraint;
    Physics3DRigidBody* _bodyA;
    Physics3DRigidBody* _bodyB;
    Physics3DWorld* _world = nullptr;
    bool _dead = false;
};

} // namespace kite
