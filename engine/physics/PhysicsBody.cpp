/*
 * Keeps one Chipmunk body in step with the shapes, mass, moment and world membership recorded on
 * the engine's side. Shapes come and go through addShape and removeShape, which feed their area,
 * mass and moment into the running totals; the totals are then written to Chipmunk when the body's
 * type and rotation setting allow it. The stored totals outlive a switch to kinematic or a
 * rotation lock, so they can be restored afterwards. Component callbacks move the body into and
 * out of the physics world of its owner's scene. Changes of shapes or type are refused while the
 * space is locked.
 */
#include "physics/PhysicsBody.h"

#include "2d/Node.h"
#include "2d/Scene.h"
#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsShapes.h"
#include "physics/PhysicsValueChecks.h"
#include "physics/PhysicsWorld.h"

#include <cfloat>
#include <new>

namespace kite {

// Once init has registered it, Chipmunk calls it for the body during a step in place of its own
// velocity update.
void physicsBodyVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt);

namespace {

// The two-phase creation, with the mass and moment set before init.
PhysicsBody* newBody(PhysicsBody* body)
{
    // Null is accepted, so callers can pass the result of a nothrow new straight in.
    if (!body) {
        return nullptr;
    }
    if (!body->init()) {
        body->release();
        return nullptr;
    }
    body->autorelease();
    return body;
}

} // namespace

PhysicsBody::PhysicsBody() : _velocityLimit(FLT_MAX), _angularVelocityLimit(FLT_MAX)
{
    setName(COMPONENT_NAME);
}

PhysicsBody::~PhysicsBody()
{
    // Each joint takes itself off both bodies and out of its world.
    for (PhysicsJoint* joint : std::vector<PhysicsJoint*>(_joints)) {
        delete joint;
    }
    // A shape may outlive the body through other references, so its link back is cut before the
    // body goes.
    for (PhysicsShape* shape : _shapes) {
        shape->detachFromBody();
    }
    _shapes.clear();
    // Freed last, since Chipmunk's shapes and constraints point at their body. It is null when
    // init failed.
    if (_chipmunkBody) {
        cpBodyFree(_chipmunkBody);
    }
}

PhysicsBody* PhysicsBody::create()
{
    return newBody(new (std::nothrow) PhysicsBody);
}

PhysicsBody* PhysicsBody::create(float mass)
{
    if (!physics::acceptPositive("PhysicsBody: mass", mass)) {
        return nullptr;
    }
    PhysicsBody* body = new (std::nothrow) PhysicsBody;
    if (body) {
        body->_mass = mass;
        // Marks the mass as a real one, so shapes add to it: create(5) with a shape of mass 2
        // gives 7, while a body from create() takes the shape's 2 in place of its placeholder.
        body->_massDefault = false;
    }
    return newBody(body);
}

PhysicsBody* PhysicsBody::create(float mass, float moment)
{
    if (!physics::acceptPositive("PhysicsBody: mass", mass) ||
        !physics::acceptPositive("PhysicsBody: moment", moment)) {
        return nullptr;
    }
    PhysicsBody* body = new (std::nothrow) PhysicsBody;
    if (body) {
        body->_mass = mass;
        body->_massDefault = false;
        body->_moment = moment;
        body->_momentDefault = false;
    }
    return newBody(body);
}

PhysicsBody* PhysicsBody::createWith(PhysicsShape* shape, bool edge)
{
    PhysicsBody* body = create();
    if (!body) {
        return nullptr;
    }
    if (shape) {
        body->addShape(shape);
    }
    // The shape goes in while the body is still dynamic; the switch to kinematic then makes the
    // Chipmunk body's mass and moment infinite.
    if (edge) {
        body->setDynamic(false);
    }
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset)
{
    return createWith(PhysicsShapeCircle::create(radius, material, offset), false);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset)
{
    return createWith(PhysicsShapeBox::create(size, material, offset), false);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset)
{
    return createWith(PhysicsShapePolygon::create(points, count, material, offset), false);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border)
{
    return createWith(PhysicsShapeEdgeSegment::create(a, b, material, border), true);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset)
{
    return createWith(PhysicsShapeEdgeBox::create(size, material, border, offset), true);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border)
{
    return createWith(PhysicsShapeEdgePolygon::create(points, count, material, border), true);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material, float border)
{
    return createWith(PhysicsShapeEdgeChain::create(points, count, material, border), true);
}

bool PhysicsBody::init()
{
    // Reads _mass and _moment, which is why the create methods set them before init runs.
    _chipmunkBody = cpBodyNew(_mass, _moment);
    if (!_chipmunkBody) {
        return false;
    }
    cpBodySetUserData(_chipmunkBody, this);
    cpBodySetVelocityUpdateFunc(_chipmunkBody, physicsBodyVelocity);
    return true;
}

bool PhysicsBody::isSpaceLocked() const
{
    cpSpace* space = cpBodyGetSpace(_chipmunkBody);
    return space && cpSpaceIsLocked(space);
}

// Shapes.

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment)
{
    // A shape already on this body is returned as it is, so its mass is not counted twice.
    if (!shape || shape->getBody() == this) {
        return shape;
    }
    // The shape's present body is asked too: its space may be locked while this body's is not.
    if (isSpaceLocked() || (shape->getBody() && shape->getBody()->isSpaceLocked())) {
        logError("PhysicsBody: a shape cannot be added while the space steps or is queried");
        return nullptr;
    }
    shape->setBody(this);
    if (addMassAndMoment) {
        // The area goes first because addMass recomputes the density from it: a first shape of
        // mass 10 and area 50 gives 0.2, but would give 0 with the area still at 0.
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    // A disabled body keeps its world but is out of the space, so its new shape stays out as well.
    if (_world && cpBodyGetSpace(_chipmunkBody)) {
        _world->addShape(shape);
    }
    _shapes.pushBack(shape);
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment)
{
    if (!shape || !_shapes.contains(shape)) {
        return;
    }
    if (isSpaceLocked()) {
        logError("PhysicsBody: a shape cannot be removed while the space steps or is queried");
        return;
    }
    PhysicsWorld::finishPendingRemoval(this);
    if (reduceMassAndMoment) {
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    if (_world) {
        _world->removeShape(shape);
    }
    // Detached before the erase, which may drop the last reference to the shape.
    shape->detachFromBody();
    _shapes.eraseObject(shape);
}

// Takes off the first shape with the tag; others that share it stay, and an unknown tag does
// nothing.
void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment)
{
    if (PhysicsShape* shape = getShape(tag)) {
        removeShape(shape, reduceMassAndMoment);
    }
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment)
{
    // Checked here as well, so that a locked space logs one error instead of one per shape.
    if (isSpaceLocked()) {
        logError("PhysicsBody: shapes cannot be removed while the space steps or is queried");
        return;
    }
    // Kept alive while it is taken apart.
    const Vector<PhysicsShape*> shapes = _shapes;
    // Runs over the copy because removeShape erases from _shapes, which would upset a loop over
    // it.
    for (PhysicsShape* shape : shapes) {
        removeShape(shape, reduceMassAndMoment);
    }
}

PhysicsShape* PhysicsBody::getShape(int tag) const
{
    for (PhysicsShape* shape : _shapes) {
        if (shape->getTag() == tag) {
            return shape;
        }
    }
    return nullptr;
}

// Mass and inertia.

void PhysicsBody::recomputeDensity()
{
    // Infinite mass means infinite density whatever the area, and an area of 0 gives 0 instead of
    // a division by zero.
    if (_mass == FLT_MAX) {
        _density = FLT_MAX;
    } else {
        _density = _area > 0.0f ? _mass / _area : 0.0f;
    }
}

void PhysicsBody::writeMass()
{
    // Chipmunk aborts when the mass of a body that is not dynamic is set. The value stays in _mass
    // until setDynamic(true) writes it.
    if (_dynamic) {
        cpBodySetMass(_chipmunkBody, _mass);
    }
}

void PhysicsBody::writeMoment(float moment)
{
    cpBodySetMoment(_chipmunkBody, moment);
}

void PhysicsBody::addMass(float mass)
{
    mass = physics::infiniteAsMax(mass);
    // Removing a shape of infinite mass arrives here as -FLT_MAX and is ignored: the finite part
    // of the total cannot be recovered, so the body stays infinite.
    if (mass == -FLT_MAX || !physics::acceptFinite("PhysicsBody: mass", {mass})) {
        return;
    }
    if (mass == FLT_MAX) {
        _mass = FLT_MAX;
        _massDefault = false;
    } else {
        // Two huge masses may sum past the float range.
        float total = physics::infiniteAsMax(_massDefault ? mass : _mass + mass);
        _massDefault = false;
        // With nothing left, the placeholder comes back. A shape of mass 10 on a default body
        // gives 10; removing it gives 0, hence 1 with the flag set, and a next shape of mass 4
        // makes it 4, not 5.
        if (!(total > 0.0f)) {
            total = 1.0f;
            _massDefault = true;
        }
        _mass = total;
    }
    recomputeDensity();
    writeMass();
}

void PhysicsBody::addMoment(float moment)
{
    moment = physics::infiniteAsMax(moment);
    if (moment == -FLT_MAX || !physics::acceptFinite("PhysicsBody: moment", {moment})) {
        return;
    }
    // Once infinite, the moment ignores finite additions and subtractions. Otherwise it works as
    // the mass does: from the placeholder 200, adding 50 and then 30 gives 50 and 80, and removing
    // both brings back 200.
    if (moment == FLT_MAX) {
        _moment = FLT_MAX;
        _momentDefault = false;
    } else if (_moment != FLT_MAX) {
        float total = physics::infiniteAsMax(_momentDefault ? moment : _moment + moment);
        _momentDefault = false;
        if (!(total > 0.0f)) {
            total = 200.0f;
            _momentDefault = true;
        }
        _moment = total;
    }
    // With rotation off the Chipmunk body must keep its FLT_MAX moment, and a kinematic one its
    // infinite moment. The new total waits in _moment.
    if (_rotationEnabled && _dynamic) {
        writeMoment(_moment);
    }
}

void PhysicsBody::setMass(float mass)
{
    if (!physics::acceptPositive("PhysicsBody: mass", mass)) {
        return;
    }
    _mass = mass;
    _massDefault = false;
    _massSetByUser = true;
    recomputeDensity();
    writeMass();
}

void PhysicsBody::setMoment(float moment)
{
    if (!physics::acceptPositive("PhysicsBody: moment", moment)) {
        return;
    }
    _moment = moment;
    _momentDefault = false;
    _momentSetByUser = true;
    if (_rotationEnabled && _dynamic) {
        writeMoment(_moment);
    }
}

void PhysicsBody::setDynamic(bool dynamic)
{
    if (dynamic == _dynamic) {
        return;
    }
    if (isSpaceLocked()) {
        logError("PhysicsBody: the body type cannot change while the space steps or is queried");
        return;
    }
    // Set before writeMass, which does nothing unless _dynamic is true.
    _dynamic = dynamic;
    if (dynamic) {
        // The type comes first: Chipmunk resets mass and moment when a body turns dynamic, so both
        // have to be written after it.
        cpBodySetType(_chipmunkBody, CP_BODY_TYPE_DYNAMIC);
        writeMass();
        // A body whose rotation is off keeps its infinite moment.
        writeMoment(_rotationEnabled ? _moment : FLT_MAX);
    } else {
        // Chipmunk makes the mass and moment infinite and zeroes the velocities; _mass and _moment
        // keep their values for the way back.
        cpBodySetType(_chipmunkBody, CP_BODY_TYPE_KINEMATIC);
    }
}

void PhysicsBody::setRotationEnable(bool enable)
{
    if (enable == _rotationEnabled) {
        return;
    }
    // A moment this large leaves torques practically without effect. _moment itself is untouched,
    // so enabling rotation restores it, with whatever was added meanwhile.
    writeMoment(enable ? _moment : FLT_MAX);
    _rotationEnabled = enable;
}

// Collision filtering.

void PhysicsBody::setCategoryBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes) {
        shape->setCategoryBitmask(bitmask);
    }
}

void PhysicsBody::setContactTestBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes) {
        shape->setContactTestBitmask(bitmask);
    }
}

void PhysicsBody::setCollisionBitmask(int bitmask)
{
    for (PhysicsShape* shape : _shapes) {
        shape->setCollisionBitmask(bitmask);
    }
}

// The first shape answers for the body, even if the others were given different masks of their
// own. Without shapes the category and collision masks are -1, with all bits set, and the contact
// test mask is 0.
int PhysicsBody::getCategoryBitmask() const
{
    return _shapes.empty() ? -1 : _shapes.front()->getCategoryBitmask();
}

int PhysicsBody::getContactTestBitmask() const
{
    return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

int PhysicsBody::getCollisionBitmask() const
{
    return _shapes.empty() ? -1 : _shapes.front()->getCollisionBitmask();
}

void PhysicsBody::setGroup(int group)
{
    for (PhysicsShape* shape : _shapes) {
        shape->setGroup(group);
    }
}

int PhysicsBody::getGroup() const
{
    return _shapes.empty() ? 0 : _shapes.front()->getGroup();
}

// World membership.

void PhysicsBody::setEnabled(bool enabled)
{
    if (enabled == isEnabled()) {
        return;
    }
    // The flag changes before the world is told, so code reached from there sees the new state.
    Component::setEnabled(enabled);
    if (_world) {
        if (enabled) {
            _world->addBodyOrDelay(this);
        } else {
            _world->removeBodyOrDelay(this);
        }
    }
}

// Does nothing when the body has no owner, the owner no scene, or the scene no physics world.
void PhysicsBody::addToPhysicsWorld()
{
    Scene* scene = getOwner() ? getOwner()->getScene() : nullptr;
    if (PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr) {
        world->addBody(this);
    }
}

void PhysicsBody::removeFromPhysicsWorld()
{
    // The world the body is in, also when its owner has left the scene.
    if (_world) {
        _world->removeBody(this);
    }
}

// Covers a node that enters a scene with its body already attached; onAdd covers a body given to a
// node that is already there.
void PhysicsBody::onEnter()
{
    addToPhysicsWorld();
}

void PhysicsBody::onExit()
{
    removeFromPhysicsWorld();
}

void PhysicsBody::onAdd()
{
    // The owner must be set before this is called: it is used without a check.
    Node* owner = getOwner();
    owner->setPhysicsBody(this);
    const Size& size = owner->getContentSize();
    // Half the content size, taken at this moment: a node of 100 by 40 gives (50, 20, 0).
    _ownerCenterOffset = Vec3(size.width / 2, size.height / 2, 0.0f);
    setRotationOffset(owner->getRotation());
    addToPhysicsWorld();
}

void PhysicsBody::onRemove()
{
    // Leaves the world first, while the owner still refers to this body.
    removeFromPhysicsWorld();
    if (Node* owner = getOwner()) {
        owner->setPhysicsBody(nullptr);
    }
}

} // namespace kite
