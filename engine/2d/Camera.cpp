#include "2d/Camera.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Vec4.h"

#include <algorithm>

namespace kite {

const Camera* Camera::visitingCamera = nullptr;

Camera* Camera::create()
{
    Camera* camera = createNode<Camera>();
    if (camera) {
        camera->setDepth(0);
    }
    return camera;
}

Camera::~Camera()
{
    setScene(nullptr);
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &_projection);
    return true;
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    const Size window = Director::getInstance()->getWindowSize();
    const Vec4 clip = getViewProjectionMatrix() * Vec4(src.x, src.y, src.z, 1.0f);
    return Vec2((clip.x / clip.w + 1.0f) * 0.5f * window.width, (clip.y / clip.w + 1.0f) * 0.5f * window.height);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    const float* v = _view.m;
    const float* t = transform.m;
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

void Camera::setDepth(int8_t depth)
{
    if (_depth == depth) {
        return;
    }
    _depth = depth;
    if (_scene) {
        _scene->_cameraOrderDirty = true;
    }
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene) {
        return;
    }
    if (_scene) {
        auto& cameras = _scene->_cameras;
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        _scene = nullptr;
    }
    if (!scene) {
        return;
    }
    _scene = scene;
    auto& cameras = scene->_cameras;
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
        cameras.push_back(this);
        scene->_cameraOrderDirty = true;
    }
}

void Camera::onEnter()
{
    if (!_scene) {
        setScene(Node::getScene());
    }
    Node::onEnter();
}

void Camera::onExit()
{
    setScene(nullptr);
    Node::onExit();
}

} // namespace kite
