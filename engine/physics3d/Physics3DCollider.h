#pragma once

#include "physics3d/Physics3DObject.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <functional>

namespace kite {

class Physics3DCollider;
class Physics3DShapeObject;

// The Bullet ghost object behind a collider: it keeps the list of objects
// overlapping it and, for a trigger, reports each one entering and leaving
// once.
class btCollider : public btGhostObject {
public:
    explicit btCollider(Physics3DCollider* owner) : _owner(owner) {}

    void addOverlappingObjectInternal(btBroadphaseProxy* otherProxy, btBroadphaseProxy* thisProxy = nullptr) override;
    void removeOverlappingObjectInternal(btBroadphaseProxy* otherProxy, btDispatcher* dispatcher,
                                         btBroadphaseProxy* thisProxy = nullptr) override;

private:
    Physics3DCollider* _owner;
};

struct Physics3DColliderInfo {
    Physics3DShapeObject* shape = nullptr;
    bool isTrigger = false;
    float friction = 0.5f;
    float rollingFriction = 0.0f;
    float restitution = 0.0f;
    float hitFraction = 1.0f;
    float ccdSweptSphereRadius = 0.0f;
    float ccdMotionThreshold = 0.0f;
};

// A shape placed in the world that other objects pass through when it is a
// trigger; it retains its shape and owns its ghost object.
class Physics3DCollider : public Physics3DObject {
public:
    using OverlapCallback = std::function<void(Physics3DObject*)>;

    // Autoreleased; null without a shape or when allocation fails.
    static Physics3DCollider* create(const Physics3DColliderInfo& info);

    Mat4 getWorldTransform() const override;
    btCollider* getGhostObject() const { return _ghost; }
    Physics3DShapeObject* getShape() const { return _shape; }

    // Called after the world's step with the object that started or stopped
    // overlapping a trigger (null when the world does not list it); an
    // overlap ending as an object is removed is reported after the next step.
    void setEnterCallback(OverlapCallback callback) { _enterCallback = std::move(callback); }
    void setExitCallback(OverlapCallback callback) { _exitCallback = std::move(callback); }
    const OverlapCallback& getEnterCallback() const { return _enterCallback; }
    const OverlapCallback& getExitCallback() const { return _exitCallback; }

    void setTrigger(bool trigger);
    bool isTrigger() const;

private:
    Physics3DCollider() { _kind = Physics3DObjectKind::COLLIDER; }
    ~Physics3DCollider() override;
    bool init(const Physics3DColliderInfo& info);

    OverlapCallback _enterCallback;
    OverlapCallback _exitCallback;
    btCollider* _ghost = nullptr;
    Physics3DShapeObject* _shape = nullptr;
};

} // namespace kite
