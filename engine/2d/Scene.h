#pragma once

#include "2d/Node.h"

#include <vector>

namespace kite {

class Camera;
class Director;
class EventCustom;
class EventListenerCustom;
class Mat4;
class PhysicsWorld;
class NavMesh;
class Physics3DWorld;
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

    // The 3D physics world (debug drawing off, gravity (0, -9.8, 0)), made
    // once and retained; false when it cannot be built.
    bool initPhysics3DWorld();
    Physics3DWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    // The camera the 3D world's debug view is drawn through; without one,
    // the last visible default camera. Retained.
    void setPhysics3DDebugCamera(Camera* camera);
    // At most one navigation mesh, retained; its debug view is drawn after
    // the tree is visited through the navigation debug camera.
    void setNavMesh(NavMesh* navMesh);
    NavMesh* getNavMesh() const { return _navMesh; }
    void setNavMeshDebugCamera(Camera* camera);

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

    // Steps b to e of a camera's pass: eye projection and transform, the
    // camera's view-projection pushed as the projection, viewport, clear.
    void beginCameraPass(Director* director, Camera* camera, const Mat4& eyeInverse, const Mat4* eyeProjection);
    void renderPhysics3DDebug(Renderer* renderer, Camera* camera, const Mat4& eyeInverse, const Mat4* eyeProjection);

    Physics3DWorld* _physics3DWorld = nullptr;
    Camera* _physics3DDebugCamera = nullptr;
    NavMesh* _navMesh = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

} // namespace kite
