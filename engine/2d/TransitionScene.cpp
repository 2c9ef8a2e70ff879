/*
 * Runs two scenes side by side for the length of an animation and then hands over to the new one.
 * Initialisation retains both scenes; onEnter enters the in scene while the out scene is still
 * live, and a subclass's action sequence ends in finish. That schedules setNewScene, which
 * replaces the transition in the director, and the resulting onExit completes the half-done enter
 * and exit of the two scenes.
 */
#include "2d/TransitionScene.h"

#include "2d/InstantActions.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/RefHolding.h"
#include "console/Log.h"

namespace kite {

TransitionScene* TransitionScene::create(float duration, Scene* scene)
{
    return createTransition<TransitionScene>(duration, scene);
}

TransitionScene::~TransitionScene()
{
    releaseAndClear(_inScene);
    releaseAndClear(_outScene);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene)
{
    if (!scene) {
        log("TransitionScene::initWithDuration error: in scene is nullptr!");
        return false;
    }
    Director* director = Director::getInstance();
    // The director would hand the running scene over to itself: entered
    // twice and never exited.
    if (scene == director->getRunningScene() || scene->isRunning()) {
        log("TransitionScene::initWithDuration error: in scene is already running");
        return false;
    }
    if (!Scene::init()) {
        log("TransitionScene::initWithDuration error: the scene cannot be initialised");
        return false;
    }
    _duration = duration;
    assignRetained(_inScene, scene);
    Scene* out = director->getRunningScene();
    if (!out) {
        out = Scene::create();
        if (!out) {
            log("TransitionScene::initWithDuration error: no out scene can be made");
            return false;
        }
        out->onEnter();
    }
    assignRetained(_outScene, out);
    // Virtual, and called here instead of in a constructor so that a subclass's override takes
    // effect.
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder()
{
    _isInSceneOnTop = true;
}

void TransitionScene::enterTransition()
{
    Scene::onEnter();
    getEventDispatcher()->setEnabled(false);
    if (_outScene) {
        // Each scene gets half of its change now: the out scene's onExit and the in scene's
        // onEnterTransitionFinished wait for exitTransition.
        _outScene->onExitTransitionStarted();
    }
    if (_inScene) {
        _inScene->onEnter();
    }
}

void TransitionScene::exitTransition()
{
    Scene::onExit();
    getEventDispatcher()->setEnabled(true);
    if (_outScene) {
        _outScene->onExit();
    }
    if (_inScene) {
        _inScene->onEnterTransitionFinished();
    }
}

void TransitionScene::onEnter()
{
    enterTransition();
}

void TransitionScene::onExit()
{
    exitTransition();
}

void TransitionScene::cleanup()
{
    Scene::cleanup();
    // The flag stays false until setNewScene runs, so a cleanup before the handover leaves the out
    // scene's actions and schedules alone.
    if (_isSendCleanupToScene && _outScene) {
        _outScene->cleanup();
    }
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Scene::draw(renderer, transform, flags);
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* last = _isInSceneOnTop ? _inScene : _outScene;
    for (Scene* scene : {first, last}) {
        if (scene) {
            scene->visit(renderer, transform, flags);
        }
    }
}

namespace {

void resetScene(Scene* scene, bool visible)
{
    // Undoes whatever the animation left on the scene, since the in scene lives on after the
    // transition.
    scene->setVisible(visible);
    scene->setPosition(0, 0);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

} // namespace

void TransitionScene::finish()
{
    resetScene(_inScene, true);
    resetScene(_outScene, false);
    schedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene), 0);
}

ActionInstant* TransitionScene::finishAction()
{
    return CallFunc::create([this] { finish(); });
}

ActionInstant* TransitionScene::hideOutShowInAction()
{
    return CallFunc::create([this] { hideOutShowIn(); });
}

void TransitionScene::hideOutShowIn()
{
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::setNewScene(float)
{
    // An interval of 0 repeats on every tick; without this the scene would be replaced again and
    // again.
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // Read before replaceScene, so that cleanup acts on the director's choice as it stood before
    // the handover.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
    // Reverts the hiding done in finish, so an out scene that is shown again later is not
    // invisible.
    _outScene->setVisible(true);
}

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, Orientation orientation)
{
    return createTransition<TransitionSceneOriented>(
        [&](TransitionSceneOriented& transition) { return transition.initWithDuration(duration, scene, orientation); });
}

bool TransitionSceneOriented::initWithDuration(float duration, Scene* scene, Orientation orientation)
{
    if (!TransitionScene::initWithDuration(duration, scene)) {
        return false;
    }
    // Stored after the base initialisation, so a sceneOrder override called from there would still
    // see LEFT_OVER.
    _orientation = orientation;
    return true;
}

} // namespace kite
