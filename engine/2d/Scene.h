#pragma once

#include "2d/Node.h"

#include <vector>

namespace kite {

class Camera;
class EventCustom;
class EventListenerCustom;
class Mat4;
class PhysicsWorld;
class Renderer;

// The root node of a drawn tree. It owns a default camera, keeps the
// cameras that entered it sorted by render order, and renders the tree
// once per visible camera, for drawing and for the per-camera delivery of
// touches and mouse events.
class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);
    // A scene with its own 2D physics world; null when it cannot be made.
    static Scene* createWithPhysics();

    std::string getDescription() const override;
    // Covers the director's window.
    bool init() override;
    bool initWithSize(const Size& size);
    // Covers the director's window and builds the 2D physics world, which
    // stays null when it cannot be built.
    virtual bool initWithPhysics();

    Camera* getDefaultCamera() const { return _defaultCamera; }
    // The cameras, stable-sorted by ascending render order when it changed.
    const std::vector<Camera*>& getCameras();

    // For each visible camera in order: makes it the visiting camera, loads
    // its view-projection as the projection, applies its viewport, clears
    // its background, visits the tree and has the renderer draw what was
    // queued. The view passes the identity and no eye projection.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection);
    // Advances physics and navigation, which a scene of this program never
    // has; the director calls it once per drawn frame.
    void stepPhysicsAndNavigation(float deltaTime);

    // The 2D physics world, owned; null for a scene made without physics.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }

    // Keeps the default camera as the only child.
    void removeAllChildren() override;

    // The director's projection changed: the default camera follows it.
    void onProjectionChanged(EventCustom* event);

protected:
    friend class Node;

    Scene();
    ~Scene() override;

private:
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;
    PhysicsWorld* _physicsWorld = nullptr;
};

} // namespace kite
