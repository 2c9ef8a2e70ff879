#pragma once

#include "2d/Component.h"
#include "base/Mat4.h"
#include "base/Quaternion.h"
#include "base/Vec3.h"

#include <string>

namespace kite {

class Physics3DObject;
class Physics3DWorld;

// Binds one 3D physics object to its owner node: the node's pose goes into
// the object before each step and comes back after it. The node's world
// transform is the object's world transform times the physics offset.
class Physics3DComponent : public Component {
public:
    enum SyncFlag { NODE_TO_PHYSICS = 1, PHYSICS_TO_NODE = 2, NODE_AND_PHYSICS = 3, NONE = 0 };

    // Autoreleased; null when allocation or init fails.
    static Physics3DComponent* create(Physics3DObject* object, const Vec3& translation = Vec3(),
                                      const Quaternion& rotation = Quaternion());
    // "___Physics3DComponent___".
    static const std::string& getComponentName();

    bool init() override;
    // Adds the object to its world or takes it out when the state changes.
    void setEnabled(bool enabled) override;
    // Attaches to the scene's 3D world, also after the node left and came back.
    void onEnter() override;
    // Disables the component and leaves the world's component list.
    void onExit() override;
    // Taken off its node (or the node goes): the object leaves the world and
    // the component its list at once, since the world keeps plain pointers.
    // The enabled state is kept for a node it joins later.
    void onRemove() override;

    // An attached component takes its old object out of the world first and
    // attaches the new one when its node is in a running scene.
    void setObject(Physics3DObject* object);
    Physics3DObject* getObject() const { return _object; }
    void setPhysicsOffset(const Vec3& translation, const Quaternion& rotation);
    const Mat4& getPhysicsOffset() const { return _physicsOffset; }
    void setSyncFlags(int flags) { _syncFlags = flags; }
    int getSyncFlags() const { return _syncFlags; }

    // Adds the object to the world and the component to its list, ahead of
    // the components of the owner's ancestors.
    void attachToWorld(Physics3DWorld* world);
    void beforeStep();
    void afterStep();

protected:
    Physics3DComponent() = default;
    ~Physics3DComponent() override;

private:
    bool canSync(int flag) const;
    // Off the component list of the object's world.
    void leaveComponentList();
    // The object out of its world (when this component put it there) and
    // the component off the world's list.
    void detachFromWorld();
    // Into the 3D world of the owner's scene, if it has one.
    void attachToSceneWorld();

    Mat4 _physicsOffset;
    Mat4 _inversePhysicsOffset;
    Physics3DObject* _object = nullptr;
    int _syncFlags = NODE_AND_PHYSICS;
    bool _disabledByExit = false;
};

} // namespace kite
