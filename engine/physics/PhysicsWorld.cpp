/*
 * Keeps the engine's bodies, shapes and joints in step with a Chipmunk space. The space must not
 * change while it is locked, so additions of bodies and joints wait in pending lists, as do
 * removals asked for during a lock, until updateBodies() and updateJoints() find it unlocked. A
 * new request first cancels an opposite one that is still waiting. _bodies and a body's _world
 * change at once, so until then they can differ from what the space holds. Destruction takes out
 * joints, then bodies, then frees the space.
 */
#include "physics/PhysicsWorld.h"

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsValueChecks.h"

#include <algorithm>
#include <new>
#include <utility>

namespace kite {

using physics::toCp;

void installContactHooks(cpSpace* space, PhysicsWorld* world);

namespace {

bool listed(const std::vector<PhysicsJoint*>& joints, const PhysicsJoint* joint)
{
    return std::find(joints.begin(), joints.end(), joint) != joints.end();
}

void unlist(std::vector<PhysicsJoint*>& joints, const PhysicsJoint* joint)
{
    joints.erase(std::remove(joints.begin(), joints.end(), joint), joints.end());
}

} // namespace

// The scene must not be null, since its event dispatcher is read here.
PhysicsWorld::PhysicsWorld(Scene* scene) : _scene(scene), _eventDispatcher(scene->getEventDispatcher()) {}

// Creation takes two steps because the constructor has no way to return that the space could not
// be made. The result is not autoreleased, so it is the caller's to delete.
PhysicsWorld* PhysicsWorld::construct(Scene* scene)
{
    PhysicsWorld* world = new (std::nothrow) PhysicsWorld(scene);
    if (!world) {
        return nullptr;
    }
    if (!world->init()) {
        delete world;
        return nullptr;
    }
    return world;
}

bool PhysicsWorld::init()
{
    _space = cpHastySpaceNew();
    if (!_space) {
        return false;
    }
    // A count of 0 leaves the number of threads to the library.
    cpHastySpaceSetThreads(_space, 0);
    // A body still in the space after leaving the world finds it here.
    cpSpaceSetUserData(_space, this);
    cpSpaceSetGravity(_space, toCp(_gravity));
    installContactHooks(_space, this);
    return true;
}

PhysicsWorld::~PhysicsWorld()
{
    // Joints go first, while the bodies they link and the space that holds their constraints still
    // exist.
    removeAllJoints(true);
    // Joints still waiting to come in stay with their bodies.
    for (PhysicsJoint* joint : _pendingAddJoints) {
        joint->_world = nullptr;
    }
    _pendingAddJoints.clear();
    removeAllBodies();
    // Bodies removed while the space was locked leave it before it goes:
    // their shapes cannot change bodies while they are in a space.
    applyPendingBodies();
    // No update is left to report them in.
    for (HeldSeparation& held : std::exchange(_heldSeparations, {})) {
        dropSeparation(held);
    }
    if (_space) {
        cpHastySpaceFree(_space);
    }
    if (_debugDrawNode) {
        _debugDrawNode->release();
    }
}

// Settings.

void PhysicsWorld::setGravity(const Vec2& gravity)
{
    // A refused value leaves both the stored gravity and the space as they were.
    if (!physics::acceptFinite("PhysicsWorld: gravity", gravity)) {
        return;
    }
    _gravity = gravity;
    cpSpaceSetGravity(_space, toCp(gravity));
}

// A count of 0 or less is ignored without a message, while one above the limit is lowered to it
// with an error.
void PhysicsWorld::setSubsteps(int steps)
{
    if (steps <= 0) {
        return;
    }
    if (steps > MAX_FIXED_STEPS_PER_UPDATE) {
        logError("PhysicsWorld: %d substeps bounded to %d", steps, MAX_FIXED_STEPS_PER_UPDATE);
        steps = MAX_FIXED_STEPS_PER_UPDATE;
    }
    _substeps = steps;
    // More than one substep forces the update rate back to 1, so the two settings are not combined
    // from here.
    if (steps != 1) {
        _updateRate = 1;
    }
}

void PhysicsWorld::setDebugDrawMask(int mask)
{
    if (mask == DEBUGDRAW_NONE && _debugDrawNode) {
        // The world holds a reference of its own, so leaving the scene is not enough: the node is
        // also released, and the pointer cleared against later use.
        _debugDrawNode->removeFromParent();
        _debugDrawNode->release();
        _debugDrawNode = nullptr;
    }
    _debugDrawMask = mask;
}

// Bodies.

void PhysicsWorld::addBody(PhysicsBody* body)
{
    if (!body || body->_world == this) {
        return;
    }
    // A body belongs to one world at a time, so it leaves the old one before this one lists it.
    if (body->_world) {
        body->removeFromPhysicsWorld();
    }
    addBodyOrDelay(body);
    _bodies.pushBack(body);
    body->_world = this;
}

void PhysicsWorld::removeBody(PhysicsBody* body)
{
    if (!body || body->_world != this) {
        return;
    }
    // Joints of other worlds (or none) stay linked to the body, which
    // deletes them when it goes.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(body->_joints)) {
        // The loop runs over a copy because removing a joint also takes it out of body->_joints.
        removeJoint(joint, true);
    }
    // The list may hold the last reference.
    body->retain();
    removeBodyOrDelay(body);
    _bodies.eraseObject(body);
    body->_world = nullptr;
    body->release();
}

// Removes just the first body that carries the tag; others with the same tag stay.
void PhysicsWorld::removeBody(int tag)
{
    if (PhysicsBody* body = getBody(tag)) {
        removeBody(body);
    }
}

// Unlike removeBody(), this leaves joints alone; the destructor removes those beforehand. Nothing
// in the loop changes _bodies, which is cleared afterwards.
void PhysicsWorld::removeAllBodies()
{
    for (PhysicsBody* body : _bodies) {
        removeBodyOrDelay(body);
        body->_world = nullptr;
    }
    _bodies.clear();
}

PhysicsBody* PhysicsWorld::getBody(int tag) const
{
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) {
            return body;
        }
    }
    return nullptr;
}

void PhysicsWorld::addBodyOrDelay(PhysicsBody* body)
{
    // A body whose removal is still waiting has not left the space, so dropping that request is
    // all it takes to bring it back.
    if (_pendingRemoveBodies.contains(body)) {
        _pendingRemoveBodies.eraseObject(body);
        return;
    }
    if (!_pendingAddBodies.contains(body)) {
        _pendingAddBodies.pushBack(body);
    }
}

void PhysicsWorld::removeBodyOrDelay(PhysicsBody* body)
{
    // A body still waiting to be added has nothing in this space yet, so forgetting the request
    // completes the removal, even during a lock.
    if (_pendingAddBodies.contains(body)) {
        _pendingAddBodies.eraseObject(body);
        return;
    }
    if (!cpSpaceIsLocked(_space)) {
        doRemoveBody(body);
    } else if (!_pendingRemoveBodies.contains(body)) {
        _pendingRemoveBodies.pushBack(body);
    }
}

void PhysicsWorld::updateBodies()
{
    if (cpSpaceIsLocked(_space)) {
        return;
    }
    // The list is taken over and emptied before the loop, so a request made meanwhile lands in a
    // fresh list for the next update. The explicit clear() is there because a moved-from container
    // has no promised content.
    const Vector<PhysicsBody*> adds = std::move(_pendingAddBodies);
    _pendingAddBodies.clear();
    for (PhysicsBody* body : adds) {
        doAddBody(body);
    }
    const Vector<PhysicsBody*> removes = std::move(_pendingRemoveBodies);
    _pendingRemoveBodies.clear();
    for (PhysicsBody* body : removes) {
        doRemoveBody(body);
    }
}

// A body removed from a world during a lock can still sit in that world's space when another world
// adds it. Chipmunk allows a body in one space only, so the old holder, found through the space's
// user data, completes the removal first.
void PhysicsWorld::finishPendingRemoval(PhysicsBody* body)
{
    cpSpace* space = cpBodyGetSpace(body->_chipmunkBody);
    if (!space || cpSpaceIsLocked(space)) {
        return;
    }
    auto* holder = static_cast<PhysicsWorld*>(cpSpaceGetUserData(space));
    if (holder->_pendingRemoveBodies.contains(body)) {
        holder->doRemoveBody(body);
        holder->_pendingRemoveBodies.eraseObject(body);
    }
}

void PhysicsWorld::doAddBody(PhysicsBody* body)
{
    // A disabled body stays listed in _bodies but does not enter the space.
    if (!body->isEnabled()) {
        return;
    }
    finishPendingRemoval(body);
    if (!cpSpaceContainsBody(_space, body->_chipmunkBody)) {
        cpSpaceAddBody(_space, body->_chipmunkBody);
    }
    for (PhysicsShape* shape : body->_shapes) {
        addShape(shape);
    }
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body)
{
    // Shapes leave before their body, so the space holds no shape whose body is already gone from
    // it.
    for (PhysicsShape* shape : body->_shapes) {
        removeShape(shape);
    }
    if (cpSpaceContainsBody(_space, body->_chipmunkBody)) {
        cpSpaceRemoveBody(_space, body->_chipmunkBody);
    }
}

// Shapes.

void PhysicsWorld::addShape(PhysicsShape* shape)
{
    if (!shape) {
        return;
    }
    // Chipmunk aborts on such a change during a lock. The request is not queued here, so the
    // caller has to repeat it later.
    if (cpSpaceIsLocked(_space)) {
        logError("PhysicsWorld: a shape cannot enter the space while it steps or is queried");
        return;
    }
    for (cpShape* chipmunkShape : shape->getChipmunkShapes()) {
        // Adding a shape twice is an error in Chipmunk, and a body may come here with some shapes
        // already in the space.
        if (!cpSpaceContainsShape(_space, chipmunkShape)) {
            cpSpaceAddShape(_space, chipmunkShape);
        }
    }
}

void PhysicsWorld::removeShape(PhysicsShape* shape)
{
    if (!shape) {
        return;
    }
    if (cpSpaceIsLocked(_space)) {
        logError("PhysicsWorld: a shape cannot leave the space while it steps or is queried");
        return;
    }
    for (cpShape* chipmunkShape : shape->getChipmunkShapes()) {
        if (cpSpaceContainsShape(_space, chipmunkShape)) {
            cpSpaceRemoveShape(_space, chipmunkShape);
        }
    }
}

// Joints.

void PhysicsWorld::addJoint(PhysicsJoint* joint)
{
    if (!joint) {
        return;
    }
    joint->_world = this;
    // The joint's constraints are still in the space, so cancelling the waiting removal restores
    // it.
    if (listed(_pendingRemoveJoints, joint)) {
        unlist(_pendingRemoveJoints, joint);
        return;
    }
    if (!listed(_joints, joint) && !listed(_pendingAddJoints, joint)) {
        _pendingAddJoints.push_back(joint);
    }
}

// With destroy set, an unlocked space means the joint is deleted before this returns; during a
// lock that happens in a later updateJoints().
void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy)
{
    if (!joint || (destroy && joint->_world != this)) {
        return;
    }
    // Stored on the joint because the removal may run later; when it is asked for twice during a
    // lock, the last call decides.
    joint->_destroyMark = destroy;
    // A joint still waiting to come in has nothing in the space: it goes at
    // once, also while the space is locked.
    if (listed(_pendingAddJoints, joint)) {
        unlist(_pendingAddJoints, joint);
    } else if (cpSpaceIsLocked(_space)) {
        // Listed once only, since a second entry would make updateJoints() remove, and perhaps
        // delete, the same joint twice.
        if (!listed(_pendingRemoveJoints, joint)) {
            _pendingRemoveJoints.push_back(joint);
        }
        return;
    }
    doRemoveJoint(joint);
}

void PhysicsWorld::removeAllJoints(bool destroy)
{
    // Works on a copy, as doRemoveJoint() takes entries out of _joints.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_joints)) {
        removeJoint(joint, destroy);
    }
}

void PhysicsWorld::updateJoints()
{
    if (cpSpaceIsLocked(_space)) {
        return;
    }
    const std::vector<PhysicsJoint*> adds = std::move(_pendingAddJoints);
    _pendingAddJoints.clear();
    for (PhysicsJoint* joint : adds) {
        joint->_world = this;
        // A joint whose constraints cannot be set up is deleted here, so a pointer kept from
        // addJoint() may be invalid after the update.
        if (joint->setUpConstraints()) {
            _joints.push_back(joint);
        } else {
            delete joint;
        }
    }
    const std::vector<PhysicsJoint*> removes = std::move(_pendingRemoveJoints);
    _pendingRemoveJoints.clear();
    for (PhysicsJoint* joint : removes) {
        doRemoveJoint(joint);
    }
    // The copy keeps the loop valid should a setter change _joints.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_joints)) {
        joint->runPendingSetters();
    }
}

void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint)
{
    for (cpConstraint* constraint : joint->_constraints) {
        if (cpSpaceContainsConstraint(_space, constraint)) {
            cpSpaceRemoveConstraint(_space, constraint);
        }
    }
    unlist(_joints, joint);
    unlist(_pendingRemoveJoints, joint);
    joint->_world = nullptr;
    // Both bodies drop their link, so neither keeps a pointer to a joint that may be deleted
    // below.
    if (joint->_bodyA) {
        unlist(joint->_bodyA->_joints, joint);
    }
    if (joint->_bodyB) {
        unlist(joint->_bodyB->_joints, joint);
    }
    // Has to come last, as all steps above still read the joint.
    if (joint->_destroyMark) {
        delete joint;
    }
}

// Clears the joint from the world's lists, waiting ones included. Unlike doRemoveJoint() it
// neither deletes the joint nor unlinks it from its bodies.
void PhysicsWorld::forgetJoint(PhysicsJoint* joint)
{
    if (!cpSpaceIsLocked(_space)) {
        for (cpConstraint* constraint : joint->_constraints) {
            if (cpSpaceContainsConstraint(_space, constraint)) {
                cpSpaceRemoveConstraint(_space, constraint);
            }
        }
    }
    unlist(_joints, joint);
    unlist(_pendingAddJoints, joint);
    unlist(_pendingRemoveJoints, joint);
    joint->_world = nullptr;
}

} // namespace kite
