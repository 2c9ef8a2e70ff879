#include "physics/PhysicsWorld.h"

#include "2d/Scene.h"
#include "base/Mat4.h"
#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"

#include <cfloat>
#include <cmath>

namespace kite {

namespace {

// Through a copy: the callback may replace or clear itself.
void runCallback(const std::function<void()>& callback)
{
    const std::function<void()> copy = callback;
    if (copy) {
        copy();
    }
}

class SceneHold {
public:
    explicit SceneHold(Scene* scene) : _scene(scene) { _scene->retain(); }
    ~SceneHold() { _scene->autorelease(); }
    SceneHold(const SceneHold&) = delete;
    SceneHold& operator=(const SceneHold&) = delete;

private:
    Scene* _scene;
};

} // namespace

void PhysicsWorld::update(float delta, bool userCall)
{
    if (cpSpaceIsLocked(_space)) {
        logError("PhysicsWorld: an update from inside a step or a query is refused");
        return;
    }
    // A callback may release the scene, and with it this world, which must
    // outlive its step: the last release waits for the autorelease pool.
    const SceneHold hold(_scene);
    reportHeldSeparations();
    runCallback(_preUpdateCallback);
    applyPendingBodies();
    // The walks start above the scene, so its own transform enters once.
    beforeSimulation(_scene, Mat4::IDENTITY, 1.0f, 1.0f, 0.0f);
    if (!_pendingAddJoints.empty() || !_pendingRemoveJoints.empty()) {
        updateJoints();
    }
    // A frame time that is not finite is a fault upstream; Chipmunk cannot
    // step it, and one such time must not stay in the accumulated time.
    if (!std::isfinite(delta) || delta < FLT_EPSILON) {
        return;
    }
    stepSpace(delta, userCall);
    if (_debugDrawMask != DEBUGDRAW_NONE) {
        debugDraw();
    }
    afterSimulation(_scene, Mat4::IDENTITY, 0.0f);
    runCallback(_postUpdateCallback);
}

void PhysicsWorld::applyPendingBodies()
{
    if (!_pendingAddBodies.empty() || !_pendingRemoveBodies.empty()) {
        updateBodies();
    }
}

void PhysicsWorld::step(float delta)
{
    if (!_autoStep) {
        update(delta, true);
    }
}

void PhysicsWorld::stepSpace(float delta, bool userCall)
{
    if (userCall) {
        stepLibrary(delta);
        return;
    }
    _accumulatedTime += delta;
    if (_fixedUpdateRate > 0) {
        const float period = 1.0f / static_cast<float>(_fixedUpdateRate);
        const float dt = _speed * period;
        for (int steps = 0; _accumulatedTime > period; ++steps) {
            if (steps == MAX_FIXED_STEPS_PER_UPDATE) {
                // The time this frame cannot catch up is dropped.
                _accumulatedTime = 0.0f;
                break;
            }
            _accumulatedTime -= period;
            stepLibrary(dt);
        }
        return;
    }
    if (++_updateRateCount < _updateRate) {
        return;
    }
    // Huge frames summed past the float range, or a speed that is not
    // finite, leave nothing to step or damp with.
    const float dt = _accumulatedTime * _speed / static_cast<float>(_substeps);
    for (int i = 0; i < _substeps && stepLibrary(dt); ++i) {
        for (PhysicsBody* body : _bodies) {
            body->update(dt);
        }
    }
    _updateRateCount = 0;
    _accumulatedTime = 0.0f;
}

bool PhysicsWorld::stepLibrary(float dt)
{
    if (!std::isfinite(dt)) {
        return false;
    }
    _stepping = true;
    cpHastySpaceStep(_space, dt);
    _stepping = false;
    return true;
}

void PhysicsWorld::beforeSimulation(Node* node, const Mat4& parentToWorld, float scaleX, float scaleY, float rotation)
{
    const float nodeScaleX = scaleX * node->getScaleX();
    const float nodeScaleY = scaleY * node->getScaleY();
    const float nodeRotation = rotation + node->getRotation();
    const Mat4 nodeToWorld = parentToWorld * node->getNodeToParentTransform();
    if (PhysicsBody* body = node->getPhysicsBody()) {
        body->beforeSimulation(parentToWorld, nodeToWorld, nodeScaleX, nodeScaleY, nodeRotation);
    }
    for (Node* child : node->getChildren()) {
        beforeSimulation(child, nodeToWorld, nodeScaleX, nodeScaleY, nodeRotation);
    }
}

void PhysicsWorld::afterSimulation(Node* node, const Mat4& parentToWorld, float parentRotation)
{
    // Taken before the body writes to the node: the children see their
    // parent as it was before this frame's write-back.
    const Mat4 nodeToWorld = parentToWorld * node->getNodeToParentTransform();
    const float nodeRotation = node->getRotation() + parentRotation;
    if (PhysicsBody* body = node->getPhysicsBody()) {
        body->afterSimulation(parentToWorld, parentRotation);
    }
    for (Node* child : node->getChildren()) {
        afterSimulation(child, nodeToWorld, nodeRotation);
    }
}

} // namespace kite
