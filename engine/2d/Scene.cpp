/*
 * Sets up a root node with its own camera and draws the tree once through each visible camera. A
 * render pass loads the camera's projection, visits the tree, flushes the renderer and pops the
 * projection again, while a static visiting camera tells the rest of the engine whose pass is
 * running. The physics worlds and the navigation mesh are optional: they are advanced by a
 * separate call and drawn only as debug views. Most of the held objects are reference counted and
 * released in the destructor.
 */
#include "2d/Scene.h"

#include "2d/Camera.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "navmesh/NavMesh.h"
#include "physics/PhysicsWorld.h"
#include "physics3d/Physics3DWorld.h"
#include "renderer/Renderer.h"

#include <algorithm>

namespace kite {

Scene::Scene()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        addChild(_defaultCamera);
    }
    if (EventDispatcher* dispatcher = getEventDispatcher()) {
        _projectionListener = dispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { onProjectionChanged(event); });
        // The scene holds its own reference because the destructor still needs the listener to
        // unregister it.
        _projectionListener->retain();
    }
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene()
{
    releaseAndClear(_physics3DWorld);
    releaseAndClear(_physics3DDebugCamera);
    releaseAndClear(_navMesh);
    releaseAndClear(_navMeshDebugCamera);
    if (_projectionListener) {
        // The listener's callback captures this scene, so it has to leave the dispatcher before
        // the scene is gone.
        if (EventDispatcher* dispatcher = getEventDispatcher()) {
            dispatcher->removeEventListener(_projectionListener);
        }
        _projectionListener->release();
    }
    // The 2D world is owned outright, not reference counted, hence delete instead of release.
    delete _physicsWorld;
    _physicsWorld = nullptr;
    // The cameras still listed belong to this tree and die with it.
    for (Camera* camera : std::vector<Camera*>(_cameras)) {
        // The loop walks a copy of the list, so a change to _cameras during setScene cannot
        // invalidate it.
        camera->setScene(nullptr);
    }
}

Scene* Scene::create()
{
    return createNode<Scene>();
}

Scene* Scene::createWithSize(const Size& size)
{
    Scene* scene = new (std::nothrow) Scene;
    if (!scene) {
        return nullptr;
    }
    scene->initWithSize(size);
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithPhysics()
{
    Scene* scene = new (std::nothrow) Scene;
    if (!scene) {
        return nullptr;
    }
    // The scene is not yet in the autorelease pool at this point, so a failed one is deleted
    // directly and its destructor frees whatever was already built.
    if (!scene->initWithPhysics()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", getTag());
}

bool Scene::init()
{
    setContentSize(Director::getInstance()->getWindowSize());
    return true;
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

bool Scene::initWithPhysics()
{
    _physicsWorld = PhysicsWorld::construct(this);
    setContentSize(Director::getInstance()->getWindowSize());
    // The result depends on the 3D world alone; a null 2D world does not make the call fail.
    return initPhysics3DWorld();
}

void Scene::stepPhysicsAndNavigation(float deltaTime)
{
    // With auto step off, the 2D world is left for other code to advance.
    if (_physicsWorld && _physicsWorld->isAutoStep()) {
        _physicsWorld->update(deltaTime, false);
    }
    if (_physics3DWorld) {
        _physics3DWorld->stepSimulate(deltaTime);
    }
    if (_navMesh) {
        _navMesh->update(deltaTime);
    }
}

const std::vector<Camera*>& Scene::getCameras()
{
    // Sorting waits until the list is asked for. The stable sort keeps cameras of equal order in
    // their list order: orders 1, 0, 1 become 0, 1, 1 with the two ones unswapped.
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection)
{
    Director* director = Director::getInstance();
    const Mat4 transform = getNodeToParentTransform();
    const Mat4 eyeInverse = eyeTransform.getInversed();
    // A camera may leave the scene while the tree is visited through it.
    const std::vector<Camera*> cameras = getCameras();
    Camera* defaultCamera = nullptr;
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) {
            continue;
        }
        Camera::setVisitingCamera(camera);
        if (camera->getCameraFlag() == CameraFlag::DEFAULT) {
            // A later camera with the default flag replaces an earlier one, so the last visible
            // one remains for the physics debug view.
            defaultCamera = camera;
        }
        beginCameraPass(director, camera, eyeInverse, eyeProjection);
        visit(renderer, transform, 0);
        // The mesh is drawn before the flush and the pop, while this camera's projection is still
        // loaded.
        if (_navMesh && _navMeshDebugCamera == camera) {
            _navMesh->debugDraw(renderer);
        }
        renderer->render();
        director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    }
    // This waits until after the loop because the fallback camera is known only once the whole
    // list has been walked.
    if (_physics3DWorld && _physics3DWorld->isDebugDrawEnabled()) {
        renderPhysics3DDebug(renderer, _physics3DDebugCamera ? _physics3DDebugCamera : defaultCamera, eyeInverse,
                             eyeProjection);
    }
    Camera::setVisitingCamera(nullptr);
}

// Leaves one matrix pushed on the projection stack; the caller must pop it after its renderer
// flush.
void Scene::beginCameraPass(Director* director, Camera* camera, const Mat4& eyeInverse, const Mat4* eyeProjection)
{
    if (eyeProjection) {
        // With eye projection E and camera projection P, the extra factor is E * inverse(P).
        // Applied in front of P it cancels P and leaves E.
        camera->setAdditionalProjection(*eyeProjection * camera->getProjectionMatrix().getInversed());
    }
    camera->setAdditionalTransform(eyeInverse);
    director->pushMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
    camera->apply();
    camera->clearBackground();
}

void Scene::renderPhysics3DDebug(Renderer* renderer, Camera* camera, const Mat4& eyeInverse, const Mat4* eyeProjection)
{
    // There is nothing to draw through when no debug camera is set and no default camera was
    // visible.
    if (!camera) {
        return;
    }
    Director* director = Director::getInstance();
    beginCameraPass(director, camera, eyeInverse, eyeProjection);
    _physics3DWorld->debugDraw(renderer);
    renderer->render();
    director->popMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
}

bool Scene::initPhysics3DWorld()
{
    // A repeated call keeps the existing world and returns true. The reference taken here is the
    // one the destructor releases.
    if (!_physics3DWorld) {
        _physics3DWorld = Physics3DWorld::create(Physics3DWorldInfo{false, Vec3(0.0f, -9.8f, 0.0f)});
        if (_physics3DWorld) {
            _physics3DWorld->retain();
        }
    }
    return _physics3DWorld != nullptr;
}

void Scene::setPhysics3DDebugCamera(Camera* camera)
{
    assignRetained(_physics3DDebugCamera, camera);
}

void Scene::setNavMesh(NavMesh* navMesh)
{
    assignRetained(_navMesh, navMesh);
}

void Scene::setNavMeshDebugCamera(Camera* camera)
{
    assignRetained(_navMeshDebugCamera, camera);
}

void Scene::removeAllChildren()
{
    // Removing the children drops the tree's reference to the camera. The extra one keeps it alive
    // until addChild has taken it back, and is then given up.
    if (_defaultCamera) {
        _defaultCamera->retain();
    }
    Node::removeAllChildren();
    if (_defaultCamera) {
        addChild(_defaultCamera);
        _defaultCamera->release();
    }
}

void Scene::onProjectionChanged(EventCustom*)
{
    if (_defaultCamera) {
        _defaultCamera->initDefault();
    }
}

} // namespace kite
