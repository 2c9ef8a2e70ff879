#pragma once

#include "base/Mat4.h"
#include "base/Rect.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <pthread.h>
#include <vector>

namespace kite {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class MatrixStackType : int32_t {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// The engine's central singleton: it owns the per-frame services, holds the
// view, keeps the stack of scenes and runs one frame each time the run loop
// calls mainLoop. A frame polls input, steps the scheduler, switches in a
// pending scene, renders, presents and drains the current autorelease pool,
// announcing its phases through the director's custom events.
//
// Created on the main thread before any other thread uses it; other threads
// only read it, to reach the scheduler and to poll the running scene.
class Director : public Ref {
public:
    enum class Projection : int32_t {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    // The names of the director's custom events.
    static const char* const EVENT_PROJECTION_CHANGED;
    static const char* const EVENT_BEFORE_DRAW;
    static const char* const EVENT_AFTER_DRAW;
    static const char* const EVENT_AFTER_VISIT;
    static const char* const EVENT_BEFORE_UPDATE;
    static const char* const EVENT_AFTER_UPDATE;
    static const char* const EVENT_RESET;
    static const char* const EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* const EVENT_AFTER_SET_NEXT_SCENE;

    // Where frame times are read from: the monotonic clock unless replaced
    // (tests step time by hand).
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;

    // Created and initialised on first use; null only when allocation fails.
    static Director* getInstance();
    // The director if one exists, without making one: for teardown code
    // that may run after the director has gone.
    static Director* existingInstance();

    // Services.
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }
    // Each replaces a service, retaining the new one before releasing the
    // old; the same object changes nothing.
    void setScheduler(Scheduler* scheduler);
    void setActionManager(ActionManager* actionManager);
    void setEventDispatcher(EventDispatcher* dispatcher);

    // The view; installing one gathers the GPU facts, takes the view's
    // design size as the window size, applies the projection, initialises
    // the renderer and enables the event dispatcher.
    GLView* getOpenGLView() const { return _openGLView; }
    void setOpenGLView(GLView* view);

    // The scene being drawn, null before the first frame after runWithScene.
    // Device threads poll it to know the interface is up, so it is atomic.
    Scene* getRunningScene() const { return _runningScene.load(std::memory_order_acquire); }
    float getDeltaTime() const { return _deltaTime; }
    // The frames drawn and presented so far.
    uint32_t getTotalFrames() const { return _totalFrames; }
    bool isPaused() const { return _paused; }
    bool isValid() const { return !_invalid; }
    float getAnimationInterval() const { return _animationInterval; }
    float getFrameRate() const { return _frameRate; }
    // The thread that last started drawing: the engine's main thread.
    pthread_t getEngineThread() const { return _engineThread; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setNextDeltaTimeZero(bool zero) { _nextDeltaTimeZero = zero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    void setTimeSource(TimeSource source);

    // Whether the frame statistics are shown; from "kite.display_fps".
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    // Smoothed over the frames drawn with the statistics on.
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    // The frame's statistics step: builds the labels when due, refreshes
    // their texts and queues them (bottom left of the visible area).
    void showStats();
    // The exponential average of the frame time, a tenth for the new frame.
    void calculateSecondsPerFrame();
    // Builds the three labels again, keeping their texts; without a
    // decodable glyph image they stay missing.
    void createStatsLabel();
    // Has the labels built again at the next statistics step.
    void setStatsLabelsDirty() { _statsLabelsDirty = true; }
    // Null until built: frames per second, draw calls, vertices.
    LabelAtlas* getFPSLabel() const { return _fpsLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }

    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    Node* getNotificationNode() const { return _notificationNode; }
    // Exits and releases the old node, enters and retains the new one.
    void setNotificationNode(Node* node);

    // On: depth test with less-or-equal; off: no depth test.
    void setDepthTest(bool on);
    // Depth test off, then the current projection applied again.
    void applyDefaultRenderState();

    // The mark that the next frame must be drawn. Whatever changes what is
    // drawn raises it, from any thread, before the frame's visit: the scene
    // graph, actions, labels, textures, draw nodes' shapes, input, work
    // posted to the main thread, a scene switch, the window's size, density
    // or exposure, and the application when its data changes. A pass
    // without it runs its updates and nothing else: no visit, nothing
    // executed or presented, so the window keeps the frame it shows. Raised
    // while a frame is visited, it marks the next one; raised on the engine
    // thread while a frame is executed and presented, it belongs to that
    // frame.
    static void setNeedsDraw();
    static bool needsDraw();
    // How many times a next frame has been asked for since the program
    // started, marks that came together included: what a piece of work
    // asks of the window, whether or not its marks fell into one frame.
    static uint64_t framesAsked();
    // The same mark for a change that stays inside the rectangle (in
    // frame-buffer pixels from the bottom-left corner), such as where a
    // node was drawn before it moved: a frame whose marks all say where
    // they are is drawn and shown only there, the rest of the last frame
    // kept. Any other mark draws the frame whole.
    static void setNeedsDrawIn(const Rect& pixels);
    // While the frame is visited (on the engine thread): a part of it, in
    // frame-buffer pixels, that differs from the frame before, or (whole)
    // a change that the frame must be drawn whole for.
    void addToFrameChange(const Rect& pixels, bool whole);
    // Whether the frame last drawn was drawn whole, and the part drawn
    // otherwise (frame-buffer pixels from the bottom-left corner).
    bool lastFrameWasWhole() const { return _frameChange.whole; }
    const Rect& lastFrameChange() const { return _frameChange.area; }
    const std::vector<Rect>& lastFrameChangeParts() const { return _frameChange.parts; }
    // Within its scope on the engine thread, what a node changes while it
    // is visited to bring itself up to date for the frame being drawn (a
    // label laying out its new text) belongs to that frame and marks no
    // other.
    class ChangesForThisFrame {
    public:
        ChangesForThisFrame();
        ~ChangesForThisFrame();
        ChangesForThisFrame(const ChangesForThisFrame&) = delete;
        ChangesForThisFrame& operator=(const ChangesForThisFrame&) = delete;

    private:
        bool _outer;
    };

    // Frame.
    void mainLoop();
    // From now on frames use the caller's delta time instead of the clock.
    void mainLoop(float dt);
    void drawScene();

    // Scenes. None switches at once: the switch happens in the next frame.
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    int64_t getSceneStackSize() const { return _scenesStack.size(); }
    // Whether the scene being switched away from is also cleaned up.
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // Drawing control and shutdown.
    void startAnimation() { startAnimation(1); }
    virtual void startAnimation(int8_t reason);
    // Stops the drawing; each frame entry still runs the posted functions.
    void stopAnimation();
    void setAnimationInterval(float interval) { setAnimationInterval(interval, 0); }
    virtual void setAnimationInterval(float interval, int8_t reason);
    void pause();
    void resume();
    // Requests the purge at the next frame entry, which deletes the director.
    void end();
    // Requests a restart at the next frame entry.
    void restart();
    bool isPurgePending() const { return _purgeDirectorInNextLoop; }
    // Drops cached fonts and the sprite frames and textures only their
    // caches still hold.
    void purgeCachedData();

    // Matrix stacks. Stack types other than the three leave the stacks
    // alone; getMatrix then answers with the model-view top.
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type) const;
    void resetMatrixStack();

    // Projection and geometry.
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    void setViewport();
    float getZEye() const;
    const Size& getWinSize() const { return _winSizeInPoints; }
    const Size& getWindowSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getWindowSizeInPixels() const { return getWinSizeInPixels(); }
    // What the view tells the director whenever its design size changes.
    void setWindowSizeInPoints(const Size& size) { _winSizeInPoints = size; }
    // The view's; a zero size without a view.
    Size getVisibleSize() const;
    // The view's; (0, 0) without a view.
    Vec2 getVisibleOrigin() const;
    // The view's; a zero rectangle without a view.
    Rect getSafeAreaRect() const;
    // Writes projection top x model-view top; nothing for null.
    void getClipTransform(Mat4* clipTransform) const;
    // View points (origin top left, y down) to scene points (y up) and back.
    // Without a view there is no mapping, and points are returned unchanged.
    Vec2 convertToGL(const Vec2& point) const;
    Vec2 convertToUI(const Vec2& point) const;

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

protected:
    Director();
    // Reached when the last reference goes: releases the services, destroys
    // the configuration, the object factory and the script-engine holder and
    // forgets the singleton, so the next getInstance builds a new director.
    ~Director() override;

private:
    bool init();
    void setNextScene();
    void reset();
    void restartDirector();
    void purgeDirector();
    void calculateDeltaTime();
    // Clears the mark and answers whether it was raised.
    static bool takeNeedsDraw();
    // Takes the marks' part of the frame as the frame's change so far.
    void takeMarkedChange();
    // Hands the frame's change, once visited, to the renderer.
    void limitFrameToChange();
    // A frame's steps: the renderer's frame begun and announced, the scene
    // turned into render commands, the commands executed and presented.
    void beginDrawing();
    void visitFrame();
    void presentFrame();
    void dispatch(EventCustom* event);
    void scheduleActionManager();
    // Exits and cleans up a scene that leaves the stack without being drawn.
    static void dropScene(Scene* scene);
    std::vector<Mat4>* matrixStack(MatrixStackType type);
    void releaseStatsLabels();

    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _textureMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventResetDirector = nullptr;
    EventCustom* _beforeSetNextScene = nullptr;
    EventCustom* _afterSetNextScene = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;

    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 0.0f;
    float _oldAnimationInterval = 0.0f;

    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    LabelAtlas* _fpsLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    uint32_t _statsFrames = 0;
    float _secondsPerFrame = 1.0f;
    bool _statsLabelsDirty = true;
    // What the statistics last showed and averaged from, and what the last
    // frame drew.
    float _previousSecondsPerFrame = 0.0f;
    uint32_t _shownDrawnBatches = 0;
    uint32_t _shownDrawnVertices = 0;
    uint32_t _lastFrameDrawnBatches = 0;
    uint32_t _lastFrameDrawnVertices = 0;

    bool _paused = false;
    uint32_t _totalFrames = 0;

    std::atomic<Scene*> _runningScene{nullptr};
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;

    TimeSource _timeSource;
    std::chrono::steady_clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Node* _notificationNode = nullptr;
    // What the frame being drawn (or last drawn) changes.
    struct FrameChange {
        bool whole = true;
        // All of the change, and the few parts it is drawn in.
        Rect area;
        std::vector<Rect> parts;
    };
    FrameChange _frameChange;
    Renderer* _renderer = nullptr;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    Console* _console = nullptr;
    pthread_t _engineThread{};
    bool _invalid = false;
};

} // namespace kite
