// The director's frame: the entry the run loop calls, the frame body in the
// engine's order, the delta time and the switch to a pending scene.
#include "base/Director.h"

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "2d/TransitionScene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/backend/CommandBuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace kite {

namespace {
constexpr float kClearGlobalOrder = -10000.0f;

// Up for the first frame, which has nothing on screen to keep.
std::atomic<bool> frameNeedsDraw{true};
std::atomic<uint64_t> framesAskedCount{0};
// Whether this thread is executing and presenting a frame, or bringing a
// node up to date for the frame it visits: what it changes meanwhile is in
// that frame.
thread_local bool drawingOnThisThread = false;
// Whether this thread is visiting a frame: what is marked meanwhile shows
// in the frame being visited as well as in the next.
thread_local bool visitingOnThisThread = false;

// The part of the next frame the marks so far change: whole until each
// mark says where it is.
std::mutex markedChangeMutex;
bool markedWhole = true;
std::vector<Rect> markedParts;

// A frame is drawn in at most this many parts: each part draws every
// command of the frame again, so a few far-apart changes (a cursor and a
// marker at the window's other edge) are cheaper apart, many are not.
constexpr size_t kFrameParts = 3;
// Changes nearer than this are drawn as one part.
constexpr float kPartGap = 32.0f;

bool partsMeet(const Rect& a, const Rect& b)
{
    const Rect grown(a.origin.x - kPartGap, a.origin.y - kPartGap, a.size.width + 2 * kPartGap,
                     a.size.height + 2 * kPartGap);
    return grown.intersectsRect(b);
}

float areaOf(const Rect& r)
{
    return r.size.width * r.size.height;
}

// Adds a change to the parts, uniting those that meet and, past the most
// parts a frame is drawn in, the two whose union adds the least.
void addPart(std::vector<Rect>& parts, const Rect& pixels)
{
    if (pixels.size.width <= 0 || pixels.size.height <= 0) {
        return;
    }
    parts.push_back(pixels);
    uniteMeetingParts(parts, partsMeet, Rect::uniteAreas);
    while (parts.size() > kFrameParts) {
        size_t first = 0;
        size_t second = 1;
        float least = std::numeric_limits<float>::max();
        for (size_t i = 0; i < parts.size(); ++i) {
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const float added = areaOf(Rect::uniteAreas(parts[i], parts[j])) - areaOf(parts[i]) - areaOf(parts[j]);
                if (added < least) {
                    least = added;
                    first = i;
                    second = j;
                }
            }
        }
        parts[first] = Rect::uniteAreas(parts[first], parts[second]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(second));
        uniteMeetingParts(parts, partsMeet, Rect::uniteAreas);
    }
}

} // namespace

void Director::mainLoop()
{
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    } else {
        // Nothing is drawn, but work other threads hand over still runs:
        // among it the request that starts the drawing again.
        _scheduler->runPostedFunctions();
    }
}

void Director::mainLoop(float dt)
{
    _deltaTime = dt;
    _deltaTimePassedByCaller = true;
    mainLoop();
}

void Director::calculateDeltaTime()
{
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
        _lastUpdate = _timeSource();
        return;
    }
    if (_deltaTimePassedByCaller) {
        _deltaTime = std::max(0.0f, _deltaTime);
        return;
    }
    const auto now = _timeSource();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - _lastUpdate).count();
    // A clock that steps back (or a time source that does) never gives a
    // negative frame time.
    _deltaTime = micros > 0 ? static_cast<float>(micros) / 1000000.0f : 0.0f;
    _lastUpdate = now;
}

void Director::setNeedsDraw()
{
    if (!drawingOnThisThread) {
        {
            const std::lock_guard<std::mutex> lock(markedChangeMutex);
            markedWhole = true;
        }
        framesAskedCount.fetch_add(1, std::memory_order_relaxed);
        frameNeedsDraw.store(true, std::memory_order_release);
    }
    if (visitingOnThisThread) {
        getInstance()->addToFrameChange(Rect(), true);
    }
}

void Director::setNeedsDrawIn(const Rect& pixels)
{
    if (!drawingOnThisThread) {
        {
            const std::lock_guard<std::mutex> lock(markedChangeMutex);
            if (!markedWhole) {
                addPart(markedParts, pixels);
            }
        }
        framesAskedCount.fetch_add(1, std::memory_order_relaxed);
        frameNeedsDraw.store(true, std::memory_order_release);
    }
    if (visitingOnThisThread) {
        getInstance()->addToFrameChange(pixels, false);
    }
}

void Director::addToFrameChange(const Rect& pixels, bool whole)
{
    if (whole) {
        _frameChange.whole = true;
    } else if (!_frameChange.whole && pixels.size.width > 0 && pixels.size.height > 0) {
        _frameChange.area = Rect::uniteAreas(_frameChange.area, pixels);
        addPart(_frameChange.parts, pixels);
    }
}

void Director::takeMarkedChange()
{
    {
        const std::lock_guard<std::mutex> lock(markedChangeMutex);
        _frameChange.whole = markedWhole;
        _frameChange.parts.swap(markedParts);
        markedParts.clear();
        markedWhole = false;
    }
    _frameChange.area = Rect();
    for (const Rect& part : _frameChange.parts) {
        _frameChange.area = Rect::uniteAreas(_frameChange.area, part);
    }
    // A new scene, and the statistics, which change every frame they show,
    // draw everything.
    if (_nextScene || _displayStats) {
        _frameChange.whole = true;
    }
}

void Director::limitFrameToChange()
{
    if (_frameChange.whole) {
        return;
    }
    // Whole pixels holding each part, in the frame buffer.
    const auto pixelsOf = [](const Rect& area) {
        const float left = std::max(0.0f, std::floor(area.getMinX()));
        const float bottom = std::max(0.0f, std::floor(area.getMinY()));
        const float right = std::max(left, std::ceil(area.getMaxX()));
        const float top = std::max(bottom, std::ceil(area.getMaxY()));
        return backend::ChangedPart{static_cast<int32_t>(left), static_cast<int32_t>(bottom),
                                    static_cast<uint32_t>(right - left), static_cast<uint32_t>(top - bottom)};
    };
    std::vector<backend::ChangedPart> parts;
    for (const Rect& part : _frameChange.parts) {
        parts.push_back(pixelsOf(part));
    }
    _renderer->setChangedArea(pixelsOf(_frameChange.area), parts);
}

Director::ChangesForThisFrame::ChangesForThisFrame() : _outer(drawingOnThisThread)
{
    drawingOnThisThread = true;
}

Director::ChangesForThisFrame::~ChangesForThisFrame()
{
    drawingOnThisThread = _outer;
}

uint64_t Director::framesAsked()
{
    return framesAskedCount.load(std::memory_order_relaxed);
}

bool Director::needsDraw()
{
    return frameNeedsDraw.load(std::memory_order_acquire);
}

bool Director::takeNeedsDraw()
{
    return frameNeedsDraw.exchange(false, std::memory_order_acq_rel);
}

void Director::drawScene()
{
    calculateDeltaTime();

    if (_openGLView) {
        _openGLView->pollEvents();
    }

    if (!_paused) {
        dispatch(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        dispatch(_eventAfterUpdate);
    } else {
        // Work other threads hand over still reaches the main thread while
        // paused; among it the request that resumes.
        _scheduler->runPostedFunctions();
    }
    if (Scene* running = getRunningScene()) {
        running->stepPhysicsAndNavigation(_deltaTime);
    }
    _frameRate = _deltaTime > 0 ? 1.0f / _deltaTime : std::numeric_limits<float>::infinity();

    // Only a marked frame (or a pending switch, or the statistics, which
    // change every frame they show) is visited, drawn and presented: a pass
    // without one ends here, and the window keeps the frame it shows. A
    // change found while visiting marks the next frame, so that what moves
    // as it is drawn keeps drawing; one raised while the frame is executed
    // and presented belongs to that frame.
    DrawNode::markChangedShapes();
    if (!takeNeedsDraw() && !_nextScene && !_displayStats) {
        // Commands queued outside a visit (an update drawing into the
        // queue) would pile up for the next drawn frame.
        _renderer->clearQueues();
        return;
    }
    takeMarkedChange();
    visitingOnThisThread = true;
    beginDrawing();
    visitFrame();
    visitingOnThisThread = false;
    limitFrameToChange();
    drawingOnThisThread = true;
    presentFrame();
    drawingOnThisThread = false;
    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Director::beginDrawing()
{
    _renderer->beginFrame();
    dispatch(_eventBeforeDraw);
}

void Director::visitFrame()
{
    _renderer->clear(ClearFlag::ALL, _clearColor, 1.0f, 0, kClearGlobalOrder);

    if (_nextScene) {
        setNextScene();
    }

    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);

    // The counts are the frame's own, with or without a scene: a
    // notification node alone draws too.
    _renderer->clearDrawStats();
    if (Scene* running = getRunningScene()) {
        if (_openGLView) {
            _openGLView->renderScene(running, _renderer);
        }
        dispatch(_eventAfterVisit);
    }

    if (_notificationNode) {
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }

    if (_displayStats) {
        showStats();
    }
}

void Director::presentFrame()
{
    _renderer->render();
    _lastFrameDrawnBatches = _renderer->getDrawnBatches();
    _lastFrameDrawnVertices = _renderer->getDrawnVertices();
    dispatch(_eventAfterDraw);

    ++_totalFrames;

    if (_openGLView) {
        _openGLView->swapBuffers();
    }
    _renderer->endFrame();
    if (_displayStats) {
        calculateSecondsPerFrame();
    }
}

void Director::setNextScene()
{
    dispatch(_beforeSetNextScene);

    Scene* running = getRunningScene();
    const bool runningIsTransition = dynamic_cast<TransitionScene*>(running) != nullptr;
    const bool nextIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    if (!nextIsTransition && running) {
        running->onExitTransitionStarted();
        running->onExit();
        if (_sendCleanupToScene) {
            running->cleanup();
        }
    }

    _nextScene->retain();
    _runningScene.store(_nextScene, std::memory_order_release);
    if (running) {
        running->release();
    }
    _nextScene = nullptr;

    if (!runningIsTransition) {
        Scene* entered = getRunningScene();
        entered->onEnter();
        entered->onEnterTransitionFinished();
    }

    dispatch(_afterSetNextScene);
}

} // namespace kite
