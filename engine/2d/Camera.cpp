#include "2d/Camera.h"

#include "2d/Scene.h"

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
