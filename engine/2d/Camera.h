#pragma once

#include "2d/Node.h"
#include "base/Mat4.h"
#include "base/Vec2.h"
#include "base/Vec3.h"

#include <cstdint>

namespace kite {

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

// A node that defines how a scene is seen. Nodes whose camera mask holds
// the camera's flag are drawn, and touched, through it.
class Camera : public Node {
public:
    enum class Type : int32_t { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    static Camera* create();

    // The camera a scene is drawing through, or the dispatcher is
    // delivering a pointer event through; null otherwise.
    static const Camera* getVisitingCamera() { return visitingCamera; }
    static void setVisitingCamera(const Camera* camera) { visitingCamera = camera; }

    // An orthographic projection over (0, 0)-(zoomX, zoomY).
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the camera's world transform.
    const Mat4& getViewMatrix() const { return _view; }
    Mat4 getViewProjectionMatrix() const { return _projection * _view; }
    // The window point of a world point, origin at the bottom left.
    Vec2 projectGL(const Vec3& src) const;
    // Minus the z of the transform's origin in the camera's view, so that
    // greater depths are farther away.
    float getDepthInView(const Mat4& transform) const;

    CameraFlag getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = flag; }

    // Render order among the scene's cameras: 32512 + depth.
    void setDepth(int8_t depth);
    int8_t getDepth() const { return _depth; }
    int getRenderOrder() const { return 0x7F00 + _depth; }

    Scene* getScene() const override { return _scene; }
    // Leaves the current scene's camera list and joins the new one's.
    void setScene(Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    friend class Node;

    Camera() = default;
    ~Camera() override;

private:
    static const Camera* visitingCamera;

    Scene* _scene = nullptr;
    Mat4 _projection;
    Mat4 _view;
    CameraFlag _cameraFlag = CameraFlag::DEFAULT;
    int8_t _depth = -1;
};

} // namespace kite
