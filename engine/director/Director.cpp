/*
 * Sets up and tears down the engine's single director and takes the requests its frame code
 * carries out later. getInstance builds the object on first use and init fills it from the
 * configuration. Scene calls edit the stack and leave the scene to show in _nextScene; the switch
 * itself waits for a drawn frame, so the running scene stays until then. end and restart only
 * raise flags, which mainLoop answers with purgeDirector or restartDirector, and both of those
 * begin with reset. startAnimation and stopAnimation flip _invalid, which decides whether mainLoop
 * draws.
 */
#include "base/Director.h"

#include "2d/ActionManager.h"
#include "2d/AnimationCache.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/ObjectFactory.h"
#include "base/RefHolding.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "base/TaskPool.h"
#include "console/Console.h"
#include "console/Log.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ProgramCache.h"

#include <new>
#include <string>

namespace kite {

const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_BEFORE_DRAW = "director_before_draw";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_RESET = "director_reset";
const char* const Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* const Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";

namespace {

Director* directorInstance = nullptr;

constexpr int kReservedScenes = 15;
// In seconds, like every animation interval here: a paused director is paced at four frames a
// second.
constexpr float kPausedInterval = 1.0f / 4;

// Configuration texts and the settings they select.
template <typename Setting>
struct Named {
    const char* name;
    Setting setting;
};

// Sets *setting from the table entry named text; any other text changes nothing.
template <typename Setting, size_t N>
void selectNamed(const Named<Setting> (&table)[N], const std::string& text, Setting* setting)
{
    for (const Named<Setting>& entry : table) {
        if (text == entry.name) {
            *setting = entry.setting;
        }
    }
}

constexpr Named<Director::Projection> projectionNames[] = {
    {"3d", Director::Projection::_3D},
    {"2d", Director::Projection::_2D},
    {"custom", Director::Projection::CUSTOM},
};

constexpr Named<backend::PixelFormat> pixelFormatNames[] = {
    {"rgba8888", backend::PixelFormat::RGBA8888},
    {"rgba4444", backend::PixelFormat::RGBA4444},
    {"rgba5551", backend::PixelFormat::RGB5A1},
};

// The exit calls come before cleanup, so the node leaves the stage before it is dismantled.
void exitAndCleanup(Node* node)
{
    node->onExitTransitionStarted();
    node->onExit();
    node->cleanup();
}

} // namespace

// Null before the first getInstance and after the destructor; unlike getInstance it never creates
// a director.
Director* Director::existingInstance()
{
    return directorInstance;
}

Director* Director::getInstance()
{
    if (!directorInstance) {
        // The pointer is set before init runs, so a getInstance call made during init gets this
        // object instead of building a second one.
        directorInstance = new (std::nothrow) Director;
        if (directorInstance) {
            directorInstance->init();
        }
    }
    return directorInstance;
}

Director::Director() : _timeSource([] { return std::chrono::steady_clock::now(); }) {}

bool Director::init()
{
    // Nothing is on screen yet: the first frame is drawn.
    setNeedsDraw();
    Configuration* config = Configuration::getInstance();
    const double fps = config->getValue("kite.fps", Value(60)).toDouble();
    // Frames per second become seconds per frame: the default 60 gives about 0.0167.
    _animationInterval = static_cast<float>(1.0 / fps);
    _oldAnimationInterval = _animationInterval;
    _displayStats = config->getValue("kite.display_fps", Value(false)).toBool();
    selectNamed(projectionNames, config->getValue("kite.gl.projection", Value("3d")).toString(), &_projection);
    // Starts from the current default, so a text missing from the table keeps that format.
    backend::PixelFormat pixelFormat = Texture2D::getDefaultAlphaPixelFormat();
    selectNamed(pixelFormatNames, config->getValue("kite.texture.pixel_format_for_png", Value("rgba8888")).toString(),
                &pixelFormat);
    Texture2D::setDefaultAlphaPixelFormat(pixelFormat);
    Image::setPVRImagesHavePremultipliedAlpha(
        config->getValue("kite.texture.pvrv2_has_alpha_premultiplied", Value(false)).toBool());

    _scenesStack.reserve(kReservedScenes);
    _lastUpdate = _timeSource();

    _console = new (std::nothrow) Console;
    _scheduler = new (std::nothrow) Scheduler;
    _actionManager = new (std::nothrow) ActionManager;
    scheduleActionManager();
    _eventDispatcher = new (std::nothrow) EventDispatcher;

    // These events are made once and reused for every dispatch. One that can't be allocated stays
    // null, and dispatch skips it.
    const auto makeEvent = [this](EventCustom*& field, const char* name, bool carriesDirector) {
        field = new (std::nothrow) EventCustom(name);
        if (field && carriesDirector) {
            field->setUserData(this);
        }
    };
    makeEvent(_beforeSetNextScene, EVENT_BEFORE_SET_NEXT_SCENE, true);
    makeEvent(_afterSetNextScene, EVENT_AFTER_SET_NEXT_SCENE, true);
    makeEvent(_eventAfterDraw, EVENT_AFTER_DRAW, true);
    makeEvent(_eventBeforeDraw, EVENT_BEFORE_DRAW, true);
    makeEvent(_eventAfterVisit, EVENT_AFTER_VISIT, true);
    makeEvent(_eventBeforeUpdate, EVENT_BEFORE_UPDATE, true);
    makeEvent(_eventAfterUpdate, EVENT_AFTER_UPDATE, true);
    makeEvent(_eventProjectionChanged, EVENT_PROJECTION_CHANGED, true);
    // The reset event alone carries no director as its user data.
    makeEvent(_eventResetDirector, EVENT_RESET, false);

    _textureCache = new (std::nothrow) TextureCache;
    resetMatrixStack();
    _renderer = new (std::nothrow) Renderer;
    return true;
}

Director::~Director()
{
    releaseStatsLabels();
    // The exchange empties the field before the release, so code run by the scene's destruction
    // finds no running scene.
    if (Scene* running = _runningScene.exchange(nullptr)) {
        running->release();
    }
    releaseAndClear(_notificationNode);
    releaseAndClear(_scheduler);
    releaseAndClear(_actionManager);
    for (EventCustom** event :
         {&_beforeSetNextScene, &_afterSetNextScene, &_eventAfterDraw, &_eventBeforeDraw, &_eventAfterVisit,
          &_eventBeforeUpdate, &_eventAfterUpdate, &_eventProjectionChanged, &_eventResetDirector}) {
        releaseAndClear(*event);
    }
    delete _renderer;
    delete _console;
    releaseAndClear(_eventDispatcher);
    releaseAndClear(_textureCache);

    Configuration::destroyInstance();
    ObjectFactory::destroyInstance();
    ScriptEngineManager::destroyInstance();
    // Cleared only after the members are released, so their destructors can still find this
    // director. The next getInstance then builds a new one.
    directorInstance = nullptr;
    _scenesStack.clear();
}

// Called by init, and again by restartDirector because reset unschedules everything. Without it no
// action would advance.
void Director::scheduleActionManager()
{
    if (_scheduler && _actionManager) {
        _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);
    }
}

void Director::setScheduler(Scheduler* scheduler)
{
    assignRetained(_scheduler, scheduler);
}

void Director::setActionManager(ActionManager* actionManager)
{
    assignRetained(_actionManager, actionManager);
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    assignRetained(_eventDispatcher, dispatcher);
}

void Director::setTimeSource(TimeSource source)
{
    _timeSource = std::move(source);
    // Read from the new source at once, so the next frame time is not the difference between two
    // unrelated clocks.
    _lastUpdate = _timeSource();
}

// A null view or the one already held changes nothing, so this call can't be used to detach a
// view; purgeDirector does that.
void Director::setOpenGLView(GLView* view)
{
    if (!view || view == _openGLView) {
        return;
    }
    Configuration::getInstance()->gatherGPUInfo();
    assignRetained(_openGLView, view);
    // A new view shows nothing until a frame is drawn into it.
    setNeedsDraw();
    _winSizeInPoints = view->getDesignResolutionSize();
    _statsLabelsDirty = true;
    applyDefaultRenderState();
    _renderer->init();
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(true);
    }
}

void Director::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        _statsLabelsDirty = true;
        setNeedsDraw();
    }
}

void Director::setNotificationNode(Node* node)
{
    // Retained first: setting the node already held must not free it.
    if (node) {
        node->retain();
    }
    if (_notificationNode) {
        exitAndCleanup(_notificationNode);
        _notificationNode->release();
    }
    // The field is changed before the node enters, so its enter callbacks already see it as the
    // notification node.
    _notificationNode = node;
    if (node) {
        node->onEnter();
        node->onEnterTransitionFinished();
    }
}

// Turning the test off leaves the compare function as it was; turning it on always selects
// less-or-equal.
void Director::setDepthTest(bool on)
{
    _renderer->setDepthTest(on);
    if (on) {
        _renderer->setDepthCompareFunction(backend::CompareFunction::LESS_EQUAL);
    }
}

void Director::applyDefaultRenderState()
{
    setDepthTest(false);
    setProjection(_projection);
}

// Scene stack.

void Director::pushScene(Scene* scene)
{
    // The scene being covered stays on the stack to be shown again, so the switch makes it exit
    // but does not clean it up.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::runWithScene(Scene* scene)
{
    pushScene(scene);
    startAnimation(1);
}

// For a scene leaving the stack without going through the frame's scene switch: it exits only if
// it is running, but is cleaned up either way.
void Director::dropScene(Scene* scene)
{
    if (scene->isRunning()) {
        scene->onExit();
    }
    scene->cleanup();
}

// With nothing running this is the same as runWithScene. Otherwise the top of the stack is
// swapped: with A below B, replacing by C leaves A below C.
void Director::replaceScene(Scene* scene)
{
    if (!getRunningScene()) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    if (_nextScene) {
        // The pending scene loses its turn, so setNextScene will never handle it. It is dropped
        // while the stack still holds it, before the replacement below.
        dropScene(_nextScene);
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        // The last scene was popped while this one still runs.
        _scenesStack.pushBack(scene);
    } else {
        _scenesStack.replace(_scenesStack.size() - 1, scene);
    }
    _nextScene = scene;
}

void Director::popScene()
{
    _scenesStack.popBack();
    if (_scenesStack.empty()) {
        // Popping the last scene asks for the purge. The running scene has its own reference and
        // stays alive until reset releases it.
        end();
        return;
    }
    _sendCleanupToScene = true;
    _nextScene = _scenesStack.back();
}

void Director::popToRootScene()
{
    popToSceneStackLevel(1);
}

// Keeps the lowest level scenes and shows the topmost of them; zero ends the director, and a
// negative level or one not below the stack's size does nothing. For example, with A, B, C, D
// stacked, D running and level 2, D is popped, C is dropped and B comes next.
void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    if (level < 0 || level >= _scenesStack.size()) {
        return;
    }
    // The running scene is only taken off the stack: setNextScene makes it exit and cleans it up
    // at the switch, so dropping it here would do both twice.
    if (_scenesStack.back() == getRunningScene()) {
        _scenesStack.popBack();
    }
    while (_scenesStack.size() > level) {
        dropScene(_scenesStack.back());
        _scenesStack.popBack();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

// Drawing control.

void Director::startAnimation(int8_t)
{
    _lastUpdate = _timeSource();
    _invalid = false;
    // The calling thread becomes the engine thread, so this belongs on the thread that runs the
    // loop.
    _engineThread = pthread_self();
    // A window shown again may have lost what it showed.
    setNeedsDraw();
    // The run loop paces its frames with the interval.
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    // The first frame gets a time of zero, so a long stop does not reach the scheduler as one huge
    // step.
    _nextDeltaTimeZero = true;
}

// The loop keeps calling mainLoop, which then only runs posted functions until startAnimation.
void Director::stopAnimation()
{
    _invalid = true;
}

void Director::setAnimationInterval(float interval, int8_t reason)
{
    _animationInterval = interval;
    // While drawing, the stop and start pass the new interval to the application and make the next
    // frame time zero. While stopped, the value just waits for the next startAnimation.
    if (!_invalid) {
        stopAnimation();
        startAnimation(reason);
    }
}

void Director::pause()
{
    if (_paused) {
        return;
    }
    // Saved before it is overwritten, for resume to put back. The early return above keeps a
    // second pause from saving the paused interval instead.
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedInterval, 4);
    _paused = true;
}

void Director::resume()
{
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval, 1);
    _paused = false;
    _deltaTime = 0;
    setNextDeltaTimeZero(true);
}

// Safe to ask for from inside a frame: nothing is torn down until the next mainLoop call, where a
// purge also goes before a restart.
void Director::end()
{
    _purgeDirectorInNextLoop = true;
}

void Director::restart()
{
    _restartDirectorInNextLoop = true;
}

// Reset, restart and purge.

void Director::reset()
{
    // The running scene exits first, while the scheduler, the dispatcher and the caches its
    // callbacks may use still exist.
    if (Scene* running = _runningScene.exchange(nullptr, std::memory_order_acq_rel)) {
        running->onExit();
        running->cleanup();
        running->release();
    }
    _nextScene = nullptr;

    // Sent before the listeners are removed below; later, nobody would hear it.
    dispatch(_eventResetDirector);
    _scheduler->unscheduleAll();
    if (_eventDispatcher) {
        _eventDispatcher->removeAllEventListeners();
    }
    if (_notificationNode) {
        _notificationNode->onExit();
        _notificationNode->cleanup();
        releaseAndClear(_notificationNode);
    }
    // The stack lets go of its scenes before the font, animation and sprite frame caches are
    // destroyed.
    _scenesStack.clear();
    stopAnimation();
    releaseStatsLabels();

    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    FontFreeType::shutdownFreeType();

    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    // The task pool's workers may be inside a file operation: join them
    // before the file utilities they use go away.
    TaskPool::destroyInstance();
    FileUtils::destroyInstance();
    backend::ProgramCache::destroyInstance();
    UserDefault::destroyInstance();

    resetMatrixStack();

    if (_textureCache) {
        _textureCache->waitForQuit();
        // Leaves the pointer null. restartDirector makes a new cache; after a purge none is
        // needed.
        releaseAndClear(_textureCache);
    }
}

void Director::restartDirector()
{
    reset();
    _textureCache = new (std::nothrow) TextureCache;
    scheduleActionManager();
    // The restart branch of mainLoop does not clear the pool itself, so objects left over from
    // before the reset are let go here.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    startAnimation(1);
    // The script engine is told last, when the new texture cache exists and drawing has started
    // again.
    if (ScriptEngine* engine = ScriptEngineManager::installedEngine()) {
        ScriptEvent event{kScriptEventRestart, nullptr};
        engine->dispatchEvent(&event);
    }
}

void Director::purgeDirector()
{
    reset();
    if (_openGLView) {
        // Ending the view gives up the reference the director held.
        _openGLView->end();
        _openGLView = nullptr;
        // The device came with the view's layer; with the view gone it goes
        // too, taking its program and shader caches with it.
        backend::Device::setInstance(nullptr);
    }
    // This may destroy the director, so nothing may touch a member after it.
    release();
}

// Trims caches while the game goes on; unlike reset it keeps the scenes and the director's state.
// Sprite frames and textures are left alone when there is no view.
void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    if (_openGLView) {
        // Frames go before textures, so a texture last held by an unused frame can be removed in
        // the same call.
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        if (_textureCache) {
            _textureCache->removeOrphanTextures();
            log("%s\n", _textureCache->dumpDebugInfo().c_str());
        }
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

// Does nothing when the event could not be allocated or no dispatcher is set, so callers need not
// check.
void Director::dispatch(EventCustom* event)
{
    if (event && _eventDispatcher) {
        _eventDispatcher->dispatchEvent(event);
    }
}

} // namespace kite
