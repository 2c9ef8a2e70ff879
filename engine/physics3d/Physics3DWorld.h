#pragma once

#include "base/Mat4.h"
#include "base/Ref.h"
#include "base/Vec3.h"

#include <vector>

class btCollisionObject;
class btDbvtBroadphase;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btSequentialImpulseConstraintSolver;

namespace kite {

class Physics3DCollider;
class Physics3DComponent;
class Physics3DConstraintObject;
class Physics3DDebugDrawer;
class Physics3DObject;
class Physics3DShapeObject;
struct Physics3DCollisionRecord;
class Renderer;

struct Physics3DWorldInfo {
    bool debugDrawEnabled = false;
    Vec3 gravity = Vec3(0.0f, -9.8f, 0.0f);
};

enum class Physics3DOverlapEvent { ENTER, EXIT };

struct Physics3DRayHit {
    Vec3 hitPosition;
    Vec3 hitNormal;
    Physics3DObject* hitObject = nullptr;
};

// The 3D rigid-body simulation of one scene over a Bullet discrete dynamics
// world: it lists and retains its objects, moves the components' nodes into
// them before each step and back after it, reports contacts to the objects
// that asked for them and answers ray and sweep queries.
class Physics3DWorld : public Ref {
public:
    // Autoreleased; null when allocation fails.
    static Physics3DWorld* create(const Physics3DWorldInfo& info);

    // A gravity that is not finite is refused with an error (at creation:
    // the default gravity stays).
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;

    // Each object once; the Bullet body or ghost joins the dynamics world.
    // An object with no world yet takes this one. An object another world
    // lists is refused with an error (not moved): its constraints and its
    // component belong to that world; remove it there first. A body that
    // leaves takes its constraints out of the world with it (they stay on
    // the bodies, and may be added again once both are back).
    void addObject(Physics3DObject* object);
    void removeObject(Physics3DObject* object);
    void removeAllObjects();
    const std::vector<Physics3DObject*>& getObjects() const { return _objects; }

    // A constraint this world holds already is left as it is; one another
    // world holds, or one whose bodies this world does not all list, is
    // refused with an error. Removal leaves another world's constraint
    // alone.
    void addConstraint(Physics3DConstraintObject* constraint, bool disableCollisionsBetweenLinkedBodies = true);
    void removeConstraint(Physics3DConstraintObject* constraint);
    void removeAllConstraints();

    // The components whose nodes this world moves, a node's before its
    // ancestors'; not retained.
    std::vector<Physics3DComponent*>& getComponents() { return _components; }

    // Bullet steps in fixed internal steps, at most MAX_SUB_STEPS a frame;
    // the time beyond them is dropped.
    static constexpr float FIXED_TIME_STEP = 1.0f / 60.0f;
    static constexpr int MAX_SUB_STEPS = 3;
    // Longer frames count as this long: Bullet runs its MAX_SUB_STEPS for
    // them either way, and its step count must stay within an int.
    static constexpr float MAX_STEP_TIME = 1.0f;

    // Syncs the components, steps, syncs back, then runs the triggers'
    // queued callbacks and reports contacts. A callback may release the
    // world: it lasts until the autorelease pool is cleared. A dt that is negative or not
    // finite steps nothing: one such time would stay in Bullet's accumulated
    // time and stop the world for good.
    void stepSimulate(float dt);
    void updateGhostPairCallback();
    bool refreshCollisionChecking();
    // Each contact manifold's record to the callbacks of its objects, each
    // through a copy; the objects stay alive until all have run, and a
    // record one of whose objects has left the world by then is skipped.
    void dispatchCollisions();
    // A trigger's overlap, noticed inside Bullet's pair bookkeeping where
    // nothing may be removed: its callback runs (through a copy) after the
    // next step, and the world keeps both objects alive until then.
    void queueOverlap(Physics3DCollider* trigger, Physics3DOverlapEvent event, Physics3DObject* other);
    // An object's collision callback changed: recount at the next step.
    void markCollisionCheckingStale() { _collisionCheckingStale = true; }

    // Closest hits; on a miss hit->hitObject is null and the rest untouched.
    // A null hit asks only whether anything is in between.
    bool rayCast(const Vec3& from, const Vec3& to, Physics3DRayHit* hit);
    bool sweepShape(Physics3DShapeObject* shape, const Mat4& from, const Mat4& to, Physics3DRayHit* hit);

    // The listed object behind a Bullet body or ghost, found through the
    // Bullet object's user pointer in constant time; null for others.
    Physics3DObject* findObject(const btCollisionObject* object) const;

    // One drawer for the world's life, made on the first enable.
    void setDebugDrawEnabled(bool enabled);
    bool isDebugDrawEnabled() const;
    Physics3DDebugDrawer* getDebugDrawer() const { return _debugDrawer; }
    // Clears the drawer's lines, has Bullet draw into it and submits them.
    void debugDraw(Renderer* renderer);

    btDiscreteDynamicsWorld* getBtWorld() const { return _dynamicsWorld; }

private:
    friend class Physics3DObject;
    friend class Physics3DRigidBody;

    Physics3DWorld() = default;
    ~Physics3DWorld() override;
    bool init(const Physics3DWorldInfo& info);
    struct PendingOverlap {
        Physics3DCollider* trigger;
        Physics3DOverlapEvent event;
        Physics3DObject* other;
    };

    void detachFromWorld(Physics3DObject* object);
    // Whether every object of the record is still in this world.
    bool stillListed(const Physics3DCollisionRecord& record) const;
    void dispatchOverlaps();
    static void releaseOverlaps(const std::vector<PendingOverlap>& overlaps);
    // The objects whose world this is, listed or not.
    void rememberObject(Physics3DObject* object) { _attachedObjects.push_back(object); }
    void forgetObject(Physics3DObject* object);
    // Out of the world that holds it (if any) and off both bodies' lists.
    static void dropConstraint(Physics3DConstraintObject* constraint);
    // Out of the Bullet world and the list of held constraints.
    void unhookConstraint(Physics3DConstraintObject* constraint);

    std::vector<Physics3DObject*> _objects;
    std::vector<Physics3DComponent*> _components;
    std::vector<Physics3DObject*> _attachedObjects;
    // The constraints in the Bullet world (the bodies retain them).
    std::vector<Physics3DConstraintObject*> _constraints;
    // Retained: trigger and other object of each.
    std::vector<PendingOverlap> _pendingOverlaps;
    bool _collisionCheckingActive = false;
    bool _collisionCheckingStale = false;
    bool _ghostPairCallbackStale = false;
    btDiscreteDynamicsWorld* _dynamicsWorld = nullptr;
    btDefaultCollisionConfiguration* _collisionConfiguration = nullptr;
    btCollisionDispatcher* _dispatcher = nullptr;
    btDbvtBroadphase* _broadphase = nullptr;
    btSequentialImpulseConstraintSolver* _solver = nullptr;
    btGhostPairCallback* _ghostPairCallback = nullptr;
    Physics3DDebugDrawer* _debugDrawer = nullptr;
};

} // namespace kite
