/*
 * Ties the lifetime of an object in a 3D world to the running state of its node, and carries the
 * pose both ways around a step. Entering a scene leads through attachToSceneWorld to
 * attachToWorld, which fills both the Bullet side and the world's component list; onExit and
 * onRemove undo this. Every list change finds the world through _object, so the component must
 * leave the list before it lets go of that object.
 */
#include "physics3d/Physics3DComponent.h"

#include "2d/Node.h"
#include "2d/Scene.h"
#include "physics3d/Physics3DCollider.h"
#include "physics3d/Physics3DConversions.h"
#include "physics3d/Physics3DRigidBody.h"
#include "physics3d/Physics3DWorld.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btDefaultMotionState.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace kite {

namespace {

// Removes scale: the first three columns become unit length.
void normalizeBasis(Mat4& m)
{
    // Mat4 is column-major, so columns start at elements 0, 4 and 8, and the translation in 12 to
    // 14 is left alone. A column (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8); a zero column
    // is skipped to avoid dividing by zero.
    for (int column = 0; column < 3; ++column) {
        float* c = m.m + column * 4;
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (length > 0.0f) {
            c[0] /= length;
            c[1] /= length;
            c[2] /= length;
        }
    }
}

} // namespace

Physics3DComponent* Physics3DComponent::create(Physics3DObject* object, const Vec3& translation,
                                               const Quaternion& rotation)
{
    // The component starts without an object, so deleting it after a failed init releases nothing
    // of the caller's. A null object is accepted and leaves the component unbound.
    auto* component = new (std::nothrow) Physics3DComponent;
    if (!component) {
        return nullptr;
    }
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->setObject(object);
    component->setPhysicsOffset(translation, rotation);
    component->autorelease();
    return component;
}

const std::string& Physics3DComponent::getComponentName()
{
    static const std::string name = "___Physics3DComponent___";
    return name;
}

Physics3DComponent::~Physics3DComponent()
{
    // Balances the retain in setObject. The world is not touched here; onRemove has the task of
    // leaving it.
    if (_object) {
        _object->release();
    }
}

bool Physics3DComponent::init()
{
    setName(getComponentName());
    return Component::init();
}

void Physics3DComponent::setObject(Physics3DObject* object)
{
    if (object == _object) {
        return;
    }
    // Retained before the old object is released, so the new one survives even if the old one held
    // the last reference to it.
    if (object) {
        object->retain();
    }
    if (_object) {
        // The world lists the component through its object's world: the old
        // one must go while that world can still be found.
        detachFromWorld();
        _object->release();
    }
    _object = object;
    if (getOwner() && getOwner()->isRunning()) {
        attachToSceneWorld();
    }
}

void Physics3DComponent::setPhysicsOffset(const Vec3& translation, const Quaternion& rotation)
{
    // The rotation fills the matrix first and the translation is then written over elements 12 to
    // 14. The inverse is computed once here because beforeStep needs it at every step.
    Mat4::createRotation(rotation, &_physicsOffset);
    _physicsOffset.m[12] = translation.x;
    _physicsOffset.m[13] = translation.y;
    _physicsOffset.m[14] = translation.z;
    _inversePhysicsOffset = _physicsOffset.getInversed();
}

void Physics3DComponent::setEnabled(bool enabled)
{
    // Compared before the base class stores the new state; afterwards the two would be equal and
    // the object would never be added or removed.
    const bool changed = enabled != isEnabled();
    Component::setEnabled(enabled);
    Physics3DWorld* world = _object ? _object->getPhysicsWorld() : nullptr;
    if (!changed || !world) {
        return;
    }
    if (enabled) {
        world->addObject(_object);
    } else {
        world->removeObject(_object);
    }
}

void Physics3DComponent::attachToWorld(Physics3DWorld* world)
{
    if (!_object || !world) {
        return;
    }
    _object->setPhysicsWorld(world);
    world->addObject(_object);
    std::vector<Physics3DComponent*>& components = world->getComponents();
    if (std::find(components.begin(), components.end(), this) != components.end()) {
        return;
    }
    // Walks up to the nearest ancestor whose component is listed and inserts just before it. With
    // a list of [grandparent, parent], a new child gives [grandparent, child, parent]; with no
    // listed ancestor it goes to the front.
    for (Node* ancestor = getOwner() ? getOwner()->getParent() : nullptr; ancestor; ancestor = ancestor->getParent()) {
        auto found = std::find(components.begin(), components.end(), ancestor->getComponent(getComponentName()));
        if (found != components.end()) {
            components.insert(found, this);
            return;
        }
    }
    components.insert(components.begin(), this);
}

void Physics3DComponent::onEnter()
{
    Component::onEnter();
    // Undoes only a disabling made by onExit, so a component the user disabled stays disabled. The
    // base setEnabled is called because attachToSceneWorld adds the object itself.
    if (_disabledByExit) {
        _disabledByExit = false;
        Component::setEnabled(true);
    }
    attachToSceneWorld();
}

void Physics3DComponent::attachToSceneWorld()
{
    Scene* scene = getOwner() ? getOwner()->getScene() : nullptr;
    if (_object && isEnabled() && scene && scene->getPhysics3DWorld()) {
        attachToWorld(scene->getPhysics3DWorld());
    }
}

void Physics3DComponent::onExit()
{
    Component::onExit();
    // Noted before setEnabled(false) overwrites the state; that call also takes the object out of
    // the world.
    _disabledByExit = isEnabled();
    setEnabled(false);
    leaveComponentList();
}

void Physics3DComponent::onRemove()
{
    Component::onRemove();
    detachFromWorld();
}

void Physics3DComponent::detachFromWorld()
{
    Physics3DWorld* world = _object ? _object->getPhysicsWorld() : nullptr;
    // When disabled, setEnabled has already taken the object out, so only the list entry remains
    // to be dropped.
    if (world && isEnabled()) {
        world->removeObject(_object);
    }
    leaveComponentList();
}

void Physics3DComponent::leaveComponentList()
{
    if (Physics3DWorld* world = _object ? _object->getPhysicsWorld() : nullptr) {
        std::vector<Physics3DComponent*>& components = world->getComponents();
        components.erase(std::remove(components.begin(), components.end(), this), components.end());
    }
}

bool Physics3DComponent::canSync(int flag) const
{
    // Kind NONE is refused because beforeStep casts whatever is not a rigid body to a collider.
    return (_syncFlags & flag) != 0 && _object && getOwner() && _object->getKind() != Physics3DObjectKind::NONE;
}

void Physics3DComponent::beforeStep()
{
    if (!canSync(NODE_TO_PHYSICS)) {
        return;
    }
    Mat4 m = getOwner()->getNodeToWorldTransform();
    normalizeBasis(m);
    // Since node = object * offset, the object's pose is node * inverse offset.
    m = m * _inversePhysicsOffset;
    if (_object->getKind() == Physics3DObjectKind::RIGID_BODY) {
        auto* body = static_cast<Physics3DRigidBody*>(_object);
        body->getMotionState()->setWorldTransform(toBtTransform(m));
        // Setting the same motion state again makes Bullet read the pose from it into the body;
        // writing to the motion state alone would not move the body.
        body->getBtBody()->setMotionState(body->getMotionState());
    } else {
        static_cast<Physics3DCollider*>(_object)->getGhostObject()->setWorldTransform(toBtTransform(m));
    }
}

void Physics3DComponent::afterStep()
{
    if (!canSync(PHYSICS_TO_NODE)) {
        return;
    }
    Node* parent = getOwner()->getParent();
    const Mat4 parentTransform = parent ? parent->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Brings the object's pose into the parent's space. Under a parent at the origin scaled by 2,
    // an object at x = 10 comes to x = 5, and normalizeBasis then takes the parent's 0.5 out of
    // the axes.
    Mat4 m = parentTransform.getInversed() * _object->getWorldTransform();
    normalizeBasis(m);
    m = m * _physicsOffset;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // The scale is dropped, so the node keeps its own.
    m.decompose(&scale, &rotation, &translation);
    getOwner()->setPosition3D(translation);
    rotation.normalize();
    getOwner()->setRotationQuat(rotation);
}

} // namespace kite
