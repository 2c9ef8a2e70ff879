#pragma once

#include "physics3d/Physics3DObject.h"

#include <vector>

class btRigidBody;
class btDefaultMotionState;

namespace kite {

class Physics3DConstraintObject;
class Physics3DShapeObject;

struct Physics3DRigidBodyInfo {
    float mass = 0.0f;
    Vec3 localInertia;
    Physics3DShapeObject* shape = nullptr;
    Mat4 startTransform;
    bool disableSleep = false;
};

// A Bullet rigid body with its motion state; it retains its shape and the
// constraints it is part of.
class Physics3DRigidBody : public Physics3DObject {
public:
    // Autoreleased; null without a shape, for a mass that is not finite
    // (refused with an error) or when allocation fails.
    static Physics3DRigidBody* create(const Physics3DRigidBodyInfo& info);

    Mat4 getWorldTransform() const override;
    btRigidBody* getBtBody() const { return _body; }
    btDefaultMotionState* getMotionState() const { return _motionState; }
    Physics3DShapeObject* getShape() const { return _shape; }

    void setActive(bool active);
    void setKinematic(bool kinematic);
    bool isKinematic() const;

    void addConstraint(Physics3DConstraintObject* constraint);
    void removeConstraint(Physics3DConstraintObject* constraint);
    void removeConstraint(unsigned int index);
    Physics3DConstraintObject* getConstraint(unsigned int index) const { return _constraints[index]; }
    unsigned int getConstraintCount() const { return static_cast<unsigned int>(_constraints.size()); }

    void applyForce(const Vec3& force, const Vec3& relativePosition);
    void applyImpulse(const Vec3& impulse, const Vec3& relativePosition);
    void applyCentralForce(const Vec3& force);
    void applyCentralImpulse(const Vec3& impulse);
    void applyTorque(const Vec3& torque);
    void applyTorqueImpulse(const Vec3& torque);
    void applyDamping(float timeStep);
    void setLinearVelocity(const Vec3& velocity);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setLinearFactor(const Vec3& factor);
    Vec3 getLinearFactor() const;
    void setAngularFactor(const Vec3& factor);
    void setAngularFactor(float factor);
    Vec3 getAngularFactor() const;
    void setCenterOfMassTransform(const Mat4& transform);
    Mat4 getCenterOfMassTransform() const;
    void setDamping(float linear, float angular);
    float getLinearDamping() const;
    float getAngularDamping() const;
    float getInvMass() const;
    void setGravity(const Vec3& acceleration);
    Vec3 getGravity() const;
    void setInvInertiaDiagLocal(const Vec3& inertia);
    Vec3 getInvInertiaDiagLocal() const;
    // A mass that is not finite is refused with an error.
    void setMassProps(float mass, const Vec3& inertia);
    Vec3 getTotalForce() const;
    Vec3 getTotalTorque() const;

private:
    friend class Physics3DConstraintObject;

    Physics3DRigidBody() { _kind = Physics3DObjectKind::RIGID_BODY; }
    ~Physics3DRigidBody() override;
    bool init(const Physics3DRigidBodyInfo& info);
    void noteConstraintMade(Physics3DConstraintObject* constraint) { _constraintsMade.push_back(constraint); }
    void forgetConstraintMade(const Physics3DConstraintObject* constraint);

    btRigidBody* _body = nullptr;
    btDefaultMotionState* _motionState = nullptr;
    Physics3DShapeObject* _shape = nullptr;
    std::vector<Physics3DConstraintObject*> _constraints;
    // Every constraint made on the body (not retained), told when it goes.
    std::vector<Physics3DConstraintObject*> _constraintsMade;
};

} // namespace kite
