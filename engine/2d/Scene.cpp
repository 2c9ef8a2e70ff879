#include "2d/Scene.h"

#include "2d/Camera.h"
#include "base/StringUtils.h"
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
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene()
{
    // The cameras still listed belong to this tree and die with it.
    for (Camera* camera : std::vector<Camera*>(_cameras)) {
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
    if (!scene->initWithSize(size)) {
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
    return true;
}

bool Scene::initWithSize(const Size& size)
{
    setContentSize(size);
    return true;
}

const std::vector<Camera*>& Scene::getCameras()
{
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4*)
{
    visit(renderer, eyeTransform, 0);
    renderer->render();
}

void Scene::removeAllChildren()
{
    if (_defaultCamera) {
        _defaultCamera->retain();
    }
    Node::removeAllChildren();
    if (_defaultCamera) {
        addChild(_defaultCamera);
        _defaultCamera->release();
    }
}

} // namespace kite
