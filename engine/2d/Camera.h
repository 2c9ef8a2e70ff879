#pragma once

#include "2d/Node.h"
#include "base/Frustum.h"

#include <cstdint>

namespace kite {

struct AABB;
class Camera;
class Scene;

enum class CameraFlag : int32_t {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

// What a camera paints behind the scene before it is visited. Nothing in
// this program sets one.
class CameraBackgroundBrush : public Ref {
public:
    virtual void drawBackground(Camera* camera) = 0;
    virtual bool isValid() { return true; }
};

// A node that defines how a scene is seen: a perspective or orthographic
// projection, a view from the camera node's own world transform, and their
// product, which the scene loads as the projection while it visits the tree
// through this camera. Nodes whose camera mask holds the camera's flag are
// drawn, and touched, through it.
class Camera : public Node {
public:
    enum class Type : int32_t { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    // The rectangle cameras draw into, in pixels of the render target.
    struct Viewport {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Matches the director's projection and window size; depth 0.
    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The default camera of the running scene; null when no scene runs.
    static Camera* getDefaultCamera();
    // The camera a scene is drawing through, or the dispatcher is
    // delivering a pointer event through; null otherwise.
    static const Camera* getVisitingCamera() { return visitingCamera; }
    static void setVisitingCamera(const Camera* camera) { visitingCamera = camera; }
    // Kept by the view whenever its viewport changes.
    static const Viewport& getDefaultViewport() { return defaultViewport; }
    static void setDefaultViewport(const Viewport& viewport) { defaultViewport = viewport; }

    bool initDefault();
    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    const Mat4& getProjectionMatrix() const { return _projection; }
    // Both refresh the view first when the camera moved.
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;
    // projection = matrix x projection.
    void setAdditionalProjection(const Mat4& matrix);

    // Turns the camera at its position to face the target.
    virtual void lookAt(const Vec3& target, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));

    // World to window points: project with the origin at the top left,
    // projectGL at the bottom left; the unprojections invert them for a
    // window point with its depth (0 near, 1 far) in z.
    Vec2 project(const Vec3& src) const;
    Vec2 projectGL(const Vec3& src) const;
    Vec3 unproject(const Vec3& src) const;
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    Vec3 unprojectGL(const Vec3& src) const;
    void unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const;

    // False only for a box wholly outside the view volume.
    bool isVisibleInFrustum(const AABB* aabb) const;
    // How far the origin of the transform lies in front of the camera.
    float getDepthInView(const Mat4& transform) const;

    // Render order among the scene's cameras: 32512 + depth.
    void setDepth(int8_t depth);
    int8_t getDepth() const { return _depth; }
    int getRenderOrder() const { return 0x7F00 + _depth; }

    CameraFlag getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = flag; }
    Type getType() const { return _type; }
    float getFOV() const { return _fieldOfView; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }
    // Whether the camera moved at its last visit or apply; drawing nodes
    // re-test their visibility then.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // Sets the renderer's viewport to the default one.
    void apply();
    void applyViewport();
    void clearBackground();
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    bool isBrushValid() const;

    Scene* getScene() const override { return _scene; }
    // Leaves the current scene's camera list and joins the new one's.
    void setScene(Scene* scene);

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

protected:
    friend class Node;

    Camera() = default;
    ~Camera() override;

private:
    // Allocates, initialises with init and autoreleases; null when
    // allocation fails.
    template <typename Init>
    static Camera* make(Init init);
    // Recomputes the view when the world transform changed since the last
    // time.
    void refreshView() const;
    Vec2 projectToWindow(const Vec3& src, bool originAtTop) const;
    void unprojectFromWindow(const Size& viewport, const Vec3& src, Vec3* dst, bool originAtTop) const;

    static const Camera* visitingCamera;
    static Viewport defaultViewport;

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _cachedWorldTransform;
    mutable Mat4 _viewProjection;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    CameraFlag _cameraFlag = CameraFlag::DEFAULT;
    mutable Frustum _frustum;
    mutable bool _frustumDirty = true;
    int8_t _depth = -1;
    CameraBackgroundBrush* _clearBrush = nullptr;
};

// Whether the ray through a window point (GL coordinates) seen by the
// camera hits the rectangle, given in the space that worldToLocal maps
// into; the hit point goes to hit when given. False for a null camera, an
// empty rectangle or a ray parallel to the rectangle's plane.
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hit);

} // namespace kite
