/*
 * Turns a camera node's transform and projection settings into the matrices used for drawing,
 * projecting points and culling, and keeps the camera registered with its scene. The view, the
 * view-projection product and the frustum are caches in mutable fields, rebuilt on demand behind
 * dirty flags. refreshView() has to run before those flags are read, because it is what notices
 * that the node's world transform changed. Entering the tree joins a scene's camera list; leaving
 * it or being destroyed drops the camera from that list.
 */
#include "2d/Camera.h"

#include "2d/Scene.h"
#include "base/AABB.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "base/Vec4.h"
#include "renderer/Renderer.h"

#include <algorithm>
#include <cstring>

namespace kite {

namespace {

constexpr float kDefaultFieldOfView = 60.0f;
constexpr float kDefaultNearPlane = 10.0f;
constexpr float kCameraOrthographicDepth = 1024.0f;

} // namespace

const Camera* Camera::visitingCamera = nullptr;
Camera::Viewport Camera::defaultViewport;

template <typename Init>
Camera* Camera::make(Init init)
{
    Camera* camera = new (std::nothrow) Camera;
    if (!camera) {
        return nullptr;
    }
    init(camera);
    camera->autorelease();
    return camera;
}

Camera* Camera::create()
{
    Camera* camera = make([](Camera* c) { c->initDefault(); });
    if (camera) {
        // The field starts at -1, so cameras from the other two factories keep render order 32511
        // and sort before this one at 32512, unless their depth is set.
        camera->setDepth(0);
    }
    return camera;
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    return make([&](Camera* c) { c->initPerspective(fieldOfView, aspectRatio, nearPlane, farPlane); });
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    return make([&](Camera* c) { c->initOrthographic(zoomX, zoomY, nearPlane, farPlane); });
}

Camera::~Camera()
{
    // The scene's list takes no reference to the camera, so the camera must remove itself or the
    // list would keep a dangling pointer.
    setScene(nullptr);
    releaseAndClear(_clearBrush);
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault()
{
    Director* director = Director::getInstance();
    const Size& size = director->getWindowSize();
    switch (director->getProjection()) {
    case Director::Projection::_2D:
        // The negative near plane puts the camera, at z = 0, in the middle of the depth range, so
        // nodes on both sides of z = 0 can be seen.
        initOrthographic(size.width, size.height, -kCameraOrthographicDepth, kCameraOrthographicDepth);
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case Director::Projection::_3D: {
        const float zeye = director->getZEye();
        // The far plane lies half a window height behind the z = 0 plane. With zeye 500 and height
        // 600 it is 800 away, so the view reaches down to z = -300.
        initPerspective(kDefaultFieldOfView, size.width / size.height, kDefaultNearPlane, zeye + size.height / 2);
        setPosition3D(Vec3(size.width / 2, size.height / 2, zeye));
        // lookAt() reads the camera's position, so the position has to be set first.
        lookAt(Vec3(size.width / 2, size.height / 2, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    // Projection, type and transform stay as they were; the caller has to supply them.
    case Director::Projection::CUSTOM:
        break;
    }
    return true;
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &_projection);
    // Both the product and the frustum derive from the projection, so a new one makes both stale.
    _viewProjectionDirty = _frustumDirty = true;
    _type = Type::PERSPECTIVE;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane)
{
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &_projection);
    _viewProjectionDirty = _frustumDirty = true;
    _type = Type::ORTHOGRAPHIC;
    return true;
}

void Camera::refreshView() const
{
    const Mat4 world = getNodeToWorldTransform();
    // The comparison is bytewise, so even a change from 0.0 to -0.0 counts as a move; that costs
    // one extra inversion and nothing else.
    if (std::memcmp(world.m, _cachedWorldTransform.m, sizeof(world.m)) != 0) {
        _viewProjectionDirty = _frustumDirty = true;
        _cachedWorldTransform = world;
        _view = world.getInversed();
    }
}

const Mat4& Camera::getViewMatrix() const
{
    refreshView();
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const
{
    // This must come before the flag test, since a moved camera raises the flag here.
    refreshView();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        _viewProjection = _projection * _view;
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& matrix)
{
    _projection = matrix * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

void Camera::lookAt(const Vec3& target, const Vec3& up)
{
    // The look-at view's rows are the camera's axes; transposed, without
    // its translation, it is the camera's own rotation.
    Mat4 rotation;
    // The position is relative to the parent, and the result becomes the node's own rotation, so
    // target and up are taken in the parent's space too.
    Mat4::createLookAt(getPosition3D(), target, up, &rotation);
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
    rotation.transpose();
    Quaternion quat;
    Quaternion::createFromRotationMatrix(rotation, &quat);
    quat.normalize();
    setRotationQuat(quat);
}

Vec2 Camera::projectToWindow(const Vec3& src, bool originAtTop) const
{
    const Size& size = Director::getInstance()->getWindowSize();
    const Vec4 clip = getViewProjectionMatrix() * Vec4(src.x, src.y, src.z, 1.0f);
    // Dividing by w gives -1 to 1 across the view, which is then mapped to 0 to 1 and scaled. A
    // clip.y / clip.w of 0.5 gives yUp 0.75: in a window 640 high that is 480 from the bottom or
    // 160 from the top.
    const float x = (clip.x / clip.w + 1.0f) * 0.5f * size.width;
    const float yUp = (clip.y / clip.w + 1.0f) * 0.5f;
    return Vec2(x, (originAtTop ? 1.0f - yUp : yUp) * size.height);
}

Vec2 Camera::project(const Vec3& src) const
{
    return projectToWindow(src, true);
}

Vec2 Camera::projectGL(const Vec3& src) const
{
    return projectToWindow(src, false);
}

void Camera::unprojectFromWindow(const Size& viewport, const Vec3& src, Vec3* dst, bool originAtTop) const
{
    // Runs projectToWindow() backwards: flip y if needed, then stretch x, y and the 0 to 1 depth
    // to -1 to 1 before applying the inverse matrix.
    const float y = originAtTop ? viewport.height - src.y : src.y;
    const Vec4 screen(2.0f * src.x / viewport.width - 1.0f, 2.0f * y / viewport.height - 1.0f, 2.0f * src.z - 1.0f,
                      1.0f);
    Vec4 world = getViewProjectionMatrix().getInversed() * screen;
    // The inverse leaves a homogeneous point, which needs dividing by its w; with w zero the
    // undivided coordinates are returned.
    if (world.w != 0.0f) {
        world.x /= world.w;
        world.y /= world.w;
        world.z /= world.w;
    }
    *dst = Vec3(world.x, world.y, world.z);
}

Vec3 Camera::unproject(const Vec3& src) const
{
    Vec3 dst;
    unproject(Director::getInstance()->getWindowSize(), &src, &dst);
    return dst;
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    unprojectFromWindow(viewport, *src, dst, true);
}

Vec3 Camera::unprojectGL(const Vec3& src) const
{
    Vec3 dst;
    unprojectGL(Director::getInstance()->getWindowSize(), &src, &dst);
    return dst;
}

void Camera::unprojectGL(const Size& viewport, const Vec3* src, Vec3* dst) const
{
    unprojectFromWindow(viewport, *src, dst, false);
}

bool Camera::isVisibleInFrustum(const AABB* aabb) const
{
    // A move since the last query makes the frustum stale.
    refreshView();
    if (_frustumDirty) {
        _frustum.initFrustum(this);
        _frustumDirty = false;
    }
    return !_frustum.isOutOfFrustum(*aabb);
}

float Camera::getDepthInView(const Mat4& transform) const
{
    // Only the z row of the view matrix is needed, applied to the transform's translation. The
    // camera looks down its negative z axis, hence the minus: an unrotated camera at z = 500 sees
    // an origin at z = 100 at view z -400, so the depth is 400. A negative result lies behind the
    // camera.
    const Mat4 view = getNodeToWorldTransform().getInversed();
    const float* v = view.m;
    const float* t = transform.m;
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

void Camera::setDepth(int8_t depth)
{
    if (_depth == depth) {
        return;
    }
    _depth = depth;
    // Without a scene there is no order to update; setScene() raises the flag when the camera
    // joins one.
    if (_scene) {
        _scene->_cameraOrderDirty = true;
    }
}

void Camera::apply()
{
    _viewProjectionUpdated = isTransformUpdated();
    applyViewport();
}

void Camera::applyViewport()
{
    const Viewport& v = defaultViewport;
    Director::getInstance()->getRenderer()->setViewPort(v.x, v.y, static_cast<unsigned>(v.width),
                                                        static_cast<unsigned>(v.height));
}

void Camera::clearBackground()
{
    if (_clearBrush) {
        _clearBrush->drawBackground(this);
    }
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush)
{
    assignRetained(_clearBrush, brush);
}

bool Camera::isBrushValid() const
{
    return _clearBrush && _clearBrush->isValid();
}

void Camera::setScene(Scene* scene)
{
    if (_scene == scene) {
        return;
    }
    // Leaving does not mark the order dirty, because erasing one camera keeps the others in their
    // relative order.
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
    // The search keeps a camera from being listed twice.
    if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
        cameras.push_back(this);
        scene->_cameraOrderDirty = true;
    }
}

void Camera::onEnter()
{
    // A scene assigned beforehand is kept. The qualified call is needed because Camera's own
    // getScene() only returns _scene, which is null here.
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

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Stored before Node::visit() so that code run during the visit and asking
    // isViewProjectionUpdated() gets the current answer.
    _viewProjectionUpdated = isTransformUpdated();
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace kite
