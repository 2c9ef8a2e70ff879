/*
 * Drives a Bullet dynamics world and keeps the engine's lists of objects and constraints in step
 * with it. A Bullet object's user pointer leads to its engine object, and _listingWorld says which
 * world lists that object. A frame goes from the components through Bullet and back, then to
 * queued overlaps and contacts, so these callbacks run after Bullet's step has returned. Bodies
 * retain constraints and the world does not, so removals unhook a constraint from Bullet before
 * the bodies let go of it. Adding or removing objects only sets stale flags; the next step scans
 * the list again.
 */
#include "physics3d/Physics3DWorld.h"

#include "console/Log.h"
#include "physics3d/Physics3DCollider.h"
#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DConstraint.h"
#include "physics3d/Physics3DConversions.h"
#include "physics3d/Physics3DDebugDrawer.h"
#include "physics3d/Physics3DRigidBody.h"
#include "physics3d/Physics3DShape.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace kite {

namespace {

void retainIfAny(Ref* object)
{
    if (object) {
        object->retain();
    }
}

void releaseIfAny(Ref* object)
{
    if (object) {
        object->release();
    }
}

// A query's answer: the hit made by hitOf when there is one, else none;
// written only where the caller gave a place for it.
template <typename HitOf>
bool answer(bool hasHit, Physics3DRayHit* hit, HitOf hitOf)
{
    if (hit) {
        if (hasHit) {
            *hit = hitOf();
        } else {
            hit->hitObject = nullptr;
        }
    }
    return hasHit;
}

bool isCollider(const Physics3DObject* object)
{
    return object->getKind() == Physics3DObjectKind::COLLIDER;
}

// Null for an object of kind NONE, which the callers take to mean that there is nothing to
// register with Bullet or remove from it.
btCollisionObject* bulletObjectOf(const Physics3DObject* object)
{
    switch (object->getKind()) {
    case Physics3DObjectKind::RIGID_BODY:
        return static_cast<const Physics3DRigidBody*>(object)->getBtBody();
    case Physics3DObjectKind::COLLIDER:
        return static_cast<const Physics3DCollider*>(object)->getGhostObject();
    case Physics3DObjectKind::NONE:
        break;
    }
    return nullptr;
}

} // namespace

Physics3DWorld* Physics3DWorld::create(const Physics3DWorldInfo& info)
{
    auto* world = new (std::nothrow) Physics3DWorld;
    if (!world) {
        return nullptr;
    }
    if (!world->init(info)) {
        // The members start out null and the lists empty, so the destructor can run after an init
        // that stopped half way.
        delete world;
        return nullptr;
    }
    world->autorelease();
    return world;
}

bool Physics3DWorld::init(const Physics3DWorldInfo& info)
{
    _collisionConfiguration = new btDefaultCollisionConfiguration;
    if (!_collisionConfiguration) {
        return false;
    }
    _dispatcher = new btCollisionDispatcher(_collisionConfiguration);
    _broadphase = new btDbvtBroadphase;
    _solver = new btSequentialImpulseConstraintSolver;
    _ghostPairCallback = new btGhostPairCallback;
    if (!_dispatcher || !_broadphase || !_solver || !_ghostPairCallback) {
        return false;
    }
    _dynamicsWorld = new btDiscreteDynamicsWorld(_dispatcher, _broadphase, _solver, _collisionConfiguration);
    if (!_dynamicsWorld) {
        return false;
    }
    // setGravity leaves Bullet untouched when it refuses a value, so the default goes in first:
    // with a NaN in info.gravity the world keeps (0, -9.8, 0).
    _dynamicsWorld->setGravity(toBtVector3(Physics3DWorldInfo{}.gravity));
    setGravity(info.gravity);
    if (info.debugDrawEnabled) {
        setDebugDrawEnabled(true);
    }
    return true;
}

Physics3DWorld::~Physics3DWorld()
{
    removeAllConstraints();
    // Those of bodies this world no longer lists stay on the bodies.
    for (Physics3DConstraintObject* constraint : std::vector<Physics3DConstraintObject*>(_constraints)) {
        // The loop walks a copy because this call erases the constraint from _constraints.
        unhookConstraint(constraint);
    }
    // These objects may outlive the world, listed or not, and would otherwise keep a pointer to a
    // deleted one.
    for (Physics3DObject* object : _attachedObjects) {
        object->_world = nullptr;
    }
    _attachedObjects.clear();
    removeAllObjects();
    // The exits the removals queued have no step left to run in.
    releaseOverlaps(std::exchange(_pendingOverlaps, {}));
    // The dynamics world goes first because it works through the solver, broadphase and dispatcher
    // it was built on. The configuration follows the dispatcher, which was built on it.
    delete _dynamicsWorld;
    delete _solver;
    delete _ghostPairCallback;
    delete _broadphase;
    delete _dispatcher;
    delete _collisionConfiguration;
    delete _debugDrawer;
    // Taken first: a component letting its object go leaves the list.
    for (Physics3DComponent* component : std::exchange(_components, {})) {
        component->setObject(nullptr);
    }
}

void Physics3DWorld::setGravity(const Vec3& gravity)
{
    // Bullet would take it and turn every body's position into NaN.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        logError("Physics3DWorld: gravity (%g, %g, %g) refused, it is not finite", gravity.x, gravity.y, gravity.z);
        return;
    }
    // Bullet also hands the new value to the bodies already in the world, except those that are
    // asleep or opted out of world gravity.
    _dynamicsWorld->setGravity(toBtVector3(gravity));
}

Vec3 Physics3DWorld::getGravity() const
{
    return toVec3(_dynamicsWorld->getGravity());
}

void Physics3DWorld::addObject(Physics3DObject* object)
{
    // A second add changes nothing, so an object has one list entry and one reference from the
    // world, which detachFromWorld gives back.
    if (!object || object->_listingWorld == this) {
        return;
    }
    if (object->_listingWorld) {
        logError("Physics3DWorld: an object another world lists is refused; remove it there first");
        return;
    }
    object->_listingWorld = this;
    object->retain();
    _objects.push_back(object);
    // Listing and attachment are separate: an object that already reports a world keeps it, and
    // only its listing changes here.
    if (!object->getPhysicsWorld()) {
        object->setPhysicsWorld(this);
    }
    // How a contact's Bullet object finds its object at once.
    if (btCollisionObject* bulletObject = bulletObjectOf(object)) {
        bulletObject->setUserPointer(object);
    }
    if (object->getKind() == Physics3DObjectKind::RIGID_BODY) {
        _dynamicsWorld->addRigidBody(static_cast<Physics3DRigidBody*>(object)->getBtBody());
    } else if (isCollider(object)) {
        // The ghost is in the default group and accepts all groups, so it pairs with static bodies
        // as well as moving ones.
        _dynamicsWorld->addCollisionObject(static_cast<Physics3DCollider*>(object)->getGhostObject(),
                                           btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
    // Only marked here, so adding a hundred objects costs one scan at the next step and not a
    // hundred.
    _collisionCheckingStale = true;
    _ghostPairCallbackStale = true;
}

// Undoes addObject on the Bullet side and drops the world's reference, but leaves _objects to the
// caller. That reference may be the last, so the object must not be used after this returns unless
// the caller holds its own.
void Physics3DWorld::detachFromWorld(Physics3DObject* object)
{
    if (object->getKind() == Physics3DObjectKind::RIGID_BODY) {
        auto* body = static_cast<Physics3DRigidBody*>(object);
        // Bullet would go on solving them against a body it no longer
        // simulates; they stay on the bodies, to be added again.
        for (unsigned int i = body->getConstraintCount(); i-- > 0;) {
            // unhookConstraint leaves the body's own list alone, so the indices stay valid. With
            // two constraints i is 1, then 0; with none the loop is not entered.
            Physics3DConstraintObject* constraint = body->getConstraint(i);
            if (constraint->_world == this) {
                unhookConstraint(constraint);
            }
        }
        _dynamicsWorld->removeRigidBody(body->getBtBody());
    } else if (btCollisionObject* bulletObject = bulletObjectOf(object)) {
        _dynamicsWorld->removeCollisionObject(bulletObject);
    }
    if (btCollisionObject* bulletObject = bulletObjectOf(object)) {
        // From here on findObject answers null for this Bullet object, even if something else
        // keeps it alive.
        bulletObject->setUserPointer(nullptr);
    }
    object->_listingWorld = nullptr;
    object->release();
}

void Physics3DWorld::forgetObject(Physics3DObject* object)
{
    _attachedObjects.erase(std::remove(_attachedObjects.begin(), _attachedObjects.end(), object),
                           _attachedObjects.end());
}

void Physics3DWorld::removeObject(Physics3DObject* object)
{
    auto found = std::find(_objects.begin(), _objects.end(), object);
    if (found == _objects.end()) {
        return;
    }
    // Taken off the list before detachFromWorld, whose release may delete the object.
    _objects.erase(found);
    detachFromWorld(object);
    _collisionCheckingStale = true;
    _ghostPairCallbackStale = true;
}

void Physics3DWorld::removeAllObjects()
{
    // A copy, so that a change to _objects while an object is being released does not upset the
    // loop.
    for (Physics3DObject* object : std::vector<Physics3DObject*>(_objects)) {
        detachFromWorld(object);
    }
    _objects.clear();
    _collisionCheckingStale = true;
    _ghostPairCallbackStale = true;
}

void Physics3DWorld::addConstraint(Physics3DConstraintObject* constraint, bool disableCollisionsBetweenLinkedBodies)
{
    if (!constraint || constraint->_world == this) {
        return;
    }
    if (constraint->_world) {
        logError("Physics3DWorld: a constraint another world holds is refused; remove it there first");
        return;
    }
    if (constraint->isDead()) {
        logError("Physics3DWorld: a constraint whose body is gone is refused");
        return;
    }
    // Bullet's island pass reaches a body of another world, or of none, as
    // its own.
    Physics3DRigidBody* bodyB = constraint->getBodyB();
    // Body B may be null, for a constraint that ties a single body; body A is required.
    if (constraint->getBodyA()->_listingWorld != this || (bodyB && bodyB->_listingWorld != this)) {
        logError("Physics3DWorld: a constraint whose bodies are not all in this world is refused");
        return;
    }
    // The bodies take the constraint first because their references keep it alive while it is in
    // Bullet and in _constraints, neither of which retains it.
    constraint->getBodyA()->addConstraint(constraint);
    if (bodyB) {
        bodyB->addConstraint(constraint);
    }
    _dynamicsWorld->addConstraint(constraint->getBtConstraint(), disableCollisionsBetweenLinkedBodies);
    _constraints.push_back(constraint);
    constraint->_world = this;
}

void Physics3DWorld::removeConstraint(Physics3DConstraintObject* constraint)
{
    // A constraint with no world passes: it may still be on its bodies' lists after one of them
    // left the world, and this is how it gets off them.
    if (!constraint || (constraint->_world && constraint->_world != this)) {
        return;
    }
    dropConstraint(constraint);
}

void Physics3DWorld::dropConstraint(Physics3DConstraintObject* constraint)
{
    // The bodies' lists may hold the last references.
    constraint->retain();
    // Goes through the constraint's own world, as this method is static and is not tied to the
    // world that calls it.
    if (constraint->_world) {
        constraint->_world->unhookConstraint(constraint);
    }
    for (Physics3DRigidBody* body : {constraint->getBodyA(), constraint->getBodyB()}) {
        if (body) {
            body->removeConstraint(constraint);
        }
    }
    constraint->release();
}

// Leaves the bodies' lists as they are. detachFromWorld relies on that to keep the constraint for
// a later add, while dropConstraint clears the lists itself.
void Physics3DWorld::unhookConstraint(Physics3DConstraintObject* constraint)
{
    _dynamicsWorld->removeConstraint(constraint->getBtConstraint());
    _constraints.erase(std::remove(_constraints.begin(), _constraints.end(), constraint), _constraints.end());
    constraint->_world = nullptr;
}

void Physics3DWorld::removeAllConstraints()
{
    for (Physics3DObject* object : _objects) {
        if (object->getKind() != Physics3DObjectKind::RIGID_BODY) {
            continue;
        }
        auto* body = static_cast<Physics3DRigidBody*>(object);
        // Takes the last entry each time, as the list shrinks. For a constraint between listed
        // bodies A and B, A's turn unhooks it from Bullet; on B's turn _world is already null, so
        // it only leaves B's list.
        while (body->getConstraintCount() > 0) {
            Physics3DConstraintObject* constraint = body->getConstraint(body->getConstraintCount() - 1);
            // Must come before the removal below, which may drop the last reference to the
            // constraint.
            if (constraint->_world) {
                constraint->_world->unhookConstraint(constraint);
            }
            body->removeConstraint(body->getConstraintCount() - 1);
        }
    }
}

void Physics3DWorld::updateGhostPairCallback()
{
    if (!_ghostPairCallbackStale) {
        return;
    }
    const bool anyCollider = std::any_of(_objects.begin(), _objects.end(), isCollider);
    // Bullet needs this callback to tell ghosts about their overlaps. It is installed only while a
    // collider is listed, and stepSimulate calls this before stepping so that the step's new pairs
    // reach it.
    _broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(anyCollider ? _ghostPairCallback : nullptr);
    _ghostPairCallbackStale = false;
}

// Returns the cached answer unless something marked it stale. One object that wants collision
// callbacks is enough to turn on the gathering of contacts for the whole world.
bool Physics3DWorld::refreshCollisionChecking()
{
    if (_collisionCheckingStale) {
        _collisionCheckingActive = std::any_of(_objects.begin(), _objects.end(),
                                               [](const Physics3DObject* o) { return o->needCollisionCallback(); });
        _collisionCheckingStale = false;
    }
    return _collisionCheckingActive;
}

void Physics3DWorld::stepSimulate(float dt)
{
    if (!_dynamicsWorld) {
        return;
    }
    // NaN fails every comparison, so dt < 0 alone would let it through. With dt at 0 the rest
    // still runs, and overlaps queued earlier are delivered.
    if (!std::isfinite(dt) || dt < 0.0f) {
        dt = 0.0f;
    }
    // A callback may release the world's last reference: the world lasts
    // until the autorelease pool lets it go.
    retain();
    autorelease();
    updateGhostPairCallback();
    for (Physics3DComponent* component : _components) {
        component->beforeStep();
    }
    // Starting with no time left over, a dt of 0.04 holds 2.4 fixed steps: two run and about 0.007
    // s carries over. A dt of 0.11 holds 6.6: six are due, three run and the other three are
    // dropped.
    _dynamicsWorld->stepSimulation(std::min(dt, MAX_STEP_TIME), MAX_SUB_STEPS, FIXED_TIME_STEP);
    for (Physics3DComponent* component : _components) {
        component->afterStep();
    }
    // Overlaps go before contacts, and the contact check comes after them, because an overlap
    // callback may remove objects or change what wants collision callbacks.
    dispatchOverlaps();
    if (refreshCollisionChecking()) {
        dispatchCollisions();
    }
}

bool Physics3DWorld::stillListed(const Physics3DCollisionRecord& record) const
{
    // A null side passes, since it stands for a Bullet object with no listed object behind it.
    // Only an object that has left since the gathering rules the record out.
    return (!record.objectA || record.objectA->_listingWorld == this) &&
           (!record.objectB || record.objectB->_listingWorld == this);
}

void Physics3DWorld::dispatchCollisions()
{
    // The callbacks may remove objects, their own included, and so change
    // Bullet's manifolds: the records are gathered first, and each object
    // is kept alive until every callback has run.
    std::vector<Physics3DCollisionRecord> records;
    const int manifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while two bounding boxes overlap, so it can exist without any
        // touching point.
        if (manifold->getNumContacts() <= 0) {
            continue;
        }
        Physics3DObject* objectA = findObject(manifold->getBody0());
        Physics3DObject* objectB = findObject(manifold->getBody1());
        // One side that wants callbacks is enough. The record names both sides, and the delivery
        // below skips a side without a callback.
        if (!(objectA && objectA->needCollisionCallback()) && !(objectB && objectB->needCollisionCallback())) {
            continue;
        }
        // The reference is good only until the next emplace_back, so the points are filled in
        // within this same pass.
        Physics3DCollisionRecord& record = records.emplace_back(Physics3DCollisionRecord{objectA, objectB, {}});
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            record.points.push_back({toVec3(point.m_localPointA), toVec3(point.getPositionWorldOnA()),
                                     toVec3(point.m_localPointB), toVec3(point.getPositionWorldOnB()),
                                     toVec3(point.m_normalWorldOnB)});
        }
    }
    // A pass of its own, before any callback: a callback for the first record could otherwise
    // delete an object named in a later one. An object in three records is retained three times
    // and released three times below.
    for (const Physics3DCollisionRecord& record : records) {
        retainIfAny(record.objectA);
        retainIfAny(record.objectB);
    }
    for (const Physics3DCollisionRecord& record : records) {
        for (Physics3DObject* object : {record.objectA, record.objectB}) {
            // A copy: the callback may replace or clear its own.
            const Physics3DObject::CollisionCallback callback = object ? object->getCollisionCallback() : nullptr;
            // Checked again for each side, as A's callback may have removed either object before
            // B's turn. Both sides get the same record without swapping, so a callback must work
            // out whether it is objectA or objectB.
            if (callback && stillListed(record)) {
                callback(record);
            }
        }
    }
    for (const Physics3DCollisionRecord& record : records) {
        releaseIfAny(record.objectA);
        releaseIfAny(record.objectB);
    }
}

// The two references taken here are given back by releaseOverlaps, either after delivery or in the
// world's destructor.
void Physics3DWorld::queueOverlap(Physics3DCollider* trigger, Physics3DOverlapEvent event, Physics3DObject* other)
{
    retainIfAny(trigger);
    retainIfAny(other);
    _pendingOverlaps.push_back({trigger, event, other});
}

void Physics3DWorld::dispatchOverlaps()
{
    // Overlaps the callbacks cause wait for the next step.
    const std::vector<PendingOverlap> overlaps = std::exchange(_pendingOverlaps, {});
    for (const PendingOverlap& overlap : overlaps) {
        // The callback is looked up at delivery, so one replaced after the overlap was queued is
        // the one that runs. Unlike dispatchCollisions this does not check the listing: an exit
        // caused by a removal arrives with an object that may already have left the world.
        const Physics3DCollider::OverlapCallback callback = overlap.event == Physics3DOverlapEvent::ENTER
                                                                ? overlap.trigger->getEnterCallback()
                                                                : overlap.trigger->getExitCallback();
        if (callback) {
            callback(overlap.other);
        }
    }
    releaseOverlaps(overlaps);
}

void Physics3DWorld::releaseOverlaps(const std::vector<PendingOverlap>& overlaps)
{
    for (const PendingOverlap& overlap : overlaps) {
        releaseIfAny(overlap.trigger);
        releaseIfAny(overlap.other);
    }
}

// Tests the segment between the two points, so nothing beyond the end is found. Ghosts can be hit
// as well as bodies. Go by the return value, since a hit on a Bullet object that findObject does
// not know gives true with a null hitObject.
bool Physics3DWorld::rayCast(const Vec3& from, const Vec3& to, Physics3DRayHit* hit)
{
    const btVector3 start = toBtVector3(from);
    const btVector3 end = toBtVector3(to);
    btCollisionWorld::ClosestRayResultCallback result(start, end);
    _dynamicsWorld->rayTest(start, end, result);
    return answer(result.hasHit(), hit, [&] {
        return Physics3DRayHit{toVec3(result.m_hitPointWorld), toVec3(result.m_hitNormalWorld),
                               findObject(result.m_collisionObject)};
    });
}

bool Physics3DWorld::sweepShape(Physics3DShapeObject* shape, const Mat4& from, const Mat4& to, Physics3DRayHit* hit)
{
    // Bullet sweeps convex shapes only. A null shape, or one of another type, counts as a miss.
    const auto* convex = shape ? dynamic_cast<const btConvexShape*>(shape->getBtShape()) : nullptr;
    if (!convex) {
        return answer(false, hit, [] { return Physics3DRayHit{}; });
    }
    const btTransform start = toBtTransform(from);
    const btTransform end = toBtTransform(to);
    btCollisionWorld::ClosestConvexResultCallback result(start.getOrigin(), end.getOrigin());
    _dynamicsWorld->convexSweepTest(convex, start, end, result, 0.0f);
    // The fraction starts at 1 and falls to the part of the path covered before the first touch. A
    // sweep from x = 0 to x = 8 that touches after 2 units ends with 0.25, which is a hit.
    return answer(result.m_closestHitFraction < 1.0f, hit, [&] {
        return Physics3DRayHit{toVec3(result.m_hitPointWorld), toVec3(result.m_hitNormalWorld),
                               findObject(result.m_hitCollisionObject)};
    });
}

Physics3DObject* Physics3DWorld::findObject(const btCollisionObject* object) const
{
    auto* found = object ? static_cast<Physics3DObject*>(object->getUserPointer()) : nullptr;
    // The user pointer alone is not enough: the object must also be listed here, so one that
    // belongs to another world gives null.
    return found && found->_listingWorld == this ? found : nullptr;
}

void Physics3DWorld::setDebugDrawEnabled(bool enabled)
{
    if (enabled && !_debugDrawer) {
        _debugDrawer = new (std::nothrow) Physics3DDebugDrawer;
    }
    // Disabling only takes the drawer away from Bullet and keeps it for the next enable. If its
    // allocation failed, null is set and isDebugDrawEnabled goes on answering false.
    _dynamicsWorld->setDebugDrawer(enabled ? _debugDrawer : nullptr);
}

bool Physics3DWorld::isDebugDrawEnabled() const
{
    return _dynamicsWorld->getDebugDrawer() != nullptr;
}

void Physics3DWorld::debugDraw(Renderer* renderer)
{
    if (!_debugDrawer) {
        return;
    }
    // After a disable the drawer is still there but Bullet has none to draw into, so clearing
    // first keeps the lines of an earlier frame from being submitted again.
    _debugDrawer->clearLines();
    _dynamicsWorld->debugDrawWorld();
    _debugDrawer->submit(renderer);
}

} // namespace kite
