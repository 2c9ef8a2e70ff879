#pragma once

#include "base/Mat4.h"
#include "base/Ref.h"
#include "base/Vec3.h"

#include <cstdint>
#include <functional>
#include <vector>

class btCollisionObject;

namespace kite {

class Physics3DObject;
class Physics3DWorld;

enum class Physics3DObjectKind { NONE = 0, RIGID_BODY = 1, COLLIDER = 2 };

struct Physics3DContactPoint {
    Vec3 localPositionOnA;
    Vec3 worldPositionOnA;
    Vec3 localPositionOnB;
    Vec3 worldPositionOnB;
    Vec3 worldNormalOnB;
};

// One contact manifold; an object the world does not list is null.
struct Physics3DCollisionRecord {
    Physics3DObject* objectA = nullptr;
    Physics3DObject* objectB = nullptr;
    std::vector<Physics3DContactPoint> points;
};

// What takes part in a 3D physics world: a rigid body or a collider.
class Physics3DObject : public Ref {
public:
    using CollisionCallback = std::function<void(const Physics3DCollisionRecord&)>;

    virtual Physics3DObjectKind getKind() const { return _kind; }
    virtual Mat4 getWorldTransform() const = 0;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setMask(uint32_t mask) { _mask = mask; }
    uint32_t getMask() const { return _mask; }

    // The world a component attached the object to (not retained). The
    // world forgets itself here when it is destroyed first, so an object
    // that outlives it, listed or not, never reaches it.
    void setPhysicsWorld(Physics3DWorld* world);
    Physics3DWorld* getPhysicsWorld() const { return _world; }
    // The world whose Bullet world holds the object, or null.
    Physics3DWorld* getListingWorld() const { return _listingWorld; }

    // The world reports contacts only for objects that have one; setting it
    // on an object in a world takes effect at that world's next step.
    void setCollisionCallback(CollisionCallback callback);
    const CollisionCallback& getCollisionCallback() const { return _collisionCallback; }
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }

    // The surface and continuous-collision settings of the Bullet object.
    void setFriction(float value);
    float getFriction() const;
    void setRollingFriction(float value);
    float getRollingFriction() const;
    void setRestitution(float value);
    float getRestitution() const;
    void setHitFraction(float value);
    float getHitFraction() const;
    void setCcdSweptSphereRadius(float value);
    float getCcdSweptSphereRadius() const;
    void setCcdMotionThreshold(float value);
    float getCcdMotionThreshold() const;

protected:
    Physics3DObject() = default;
    ~Physics3DObject() override;

    Physics3DObjectKind _kind = Physics3DObjectKind::NONE;
    // The rigid body or ghost object, made and owned by the subclass.
    btCollisionObject* _collisionObject = nullptr;

private:
    friend class Physics3DWorld;

    bool _enabled = true;
    void* _userData = nullptr;
    Physics3DWorld* _world = nullptr;
    // The world that lists the object: a Bullet object has one broadphase
    // entry, so it can be in one world only.
    Physics3DWorld* _listingWorld = nullptr;
    CollisionCallback _collisionCallback;
    uint32_t _mask = 0xFFFFFFFFu;
};

} // namespace kite
