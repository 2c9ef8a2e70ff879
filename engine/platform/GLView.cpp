/*
 * Fits a design canvas into a window frame and turns platform touches into engine touch events. A
 * size change stores the frame or canvas, then updateDesignResolutionSize derives the two scales
 * and the viewport rectangle. The viewport, scissor, visible-area and touch conversions all read
 * those values, so they hold only after that layout has run. Touches live in file-level slots from
 * began to ended or cancelled, and the touch handlers keep the slot array, the bit mask and the id
 * map in step.
 */
#include "platform/GLView.h"

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventTouch.h"
#include "base/Mat4.h"
#include "base/Touch.h"
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kite {

namespace {

GLContextAttrs contextAttrs{8, 8, 8, 8, 24, 8, 0};

// One view per process, so the touch slots are process-wide.
constexpr int kTouchSlots = static_cast<int>(EventTouch::kMaxTouches);
// A slot holds its touch's reference from began until end or cancel releases it. Bit i of
// usedSlots marks slot i as taken, and slotOfTouchId finds the slot for a platform id.
Touch* touchSlots[kTouchSlots] = {};
uint32_t usedSlots = 0;
std::map<intptr_t, int> slotOfTouchId;

// Takes the lowest free slot, or returns -1 when all are taken. With slots 0 and 2 in use (mask
// 101) it returns 1 and leaves 111.
int takeFreeSlot()
{
    for (int i = 0; i < kTouchSlots; ++i) {
        if ((usedSlots & (1u << i)) == 0) {
            usedSlots |= 1u << i;
            return i;
        }
    }
    return -1;
}

// Sends one touch event when any touch changed.
void dispatchTouches(const std::vector<Touch*>& touches, EventTouch::EventCode code)
{
    // Touches that the handlers skipped are not in the list, so a call that changed nothing sends
    // no event.
    if (touches.empty()) {
        return;
    }
    EventTouch event;
    event.setTouches(touches);
    event.setEventCode(code);
    if (Director* director = Director::getInstance()) {
        director->getEventDispatcher()->dispatchEvent(&event);
    }
}

std::function<void()>& densityChangeHandler()
{
    // Built on first use, so a handler can be registered even while other files' statics are still
    // being initialised.
    static std::function<void()> handler;
    return handler;
}

} // namespace

void GLView::setGLContextAttrs(const GLContextAttrs& attrs)
{
    contextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs()
{
    return contextAttrs;
}

void GLView::setDensityChangeHandler(std::function<void()> handler)
{
    densityChangeHandler() = std::move(handler);
}

void GLView::densityChanged()
{
    // The condition tests the function, not the reference: calling an empty std::function would
    // throw.
    if (const std::function<void()>& handler = densityChangeHandler()) {
        handler();
    }
}

void GLView::updateDesignResolutionSize()
{
    // Keeps zero sizes out of the divisions below; the earlier scales and viewport then stay in
    // force.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    // For a 960x640 frame and a 640x320 canvas the scales start at 1.5 and 2. NO_BORDER takes 2,
    // so the viewport is 1280 wide and starts at x = -160. SHOW_ALL takes 1.5, so it is 480 high
    // and starts at y = 80. EXACT_FIT and UNSET keep both scales.
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        // Rounding up keeps the canvas from falling short of the frame: 640 / 1.5 = 426.67 becomes
        // 427, which spans 640.5 points and is centred from y = -0.25. This replaces the height
        // the caller asked for, so the size is read again below.
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }
    const float width = _designResolutionSize.width * _scaleX;
    const float height = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - width) * 0.5f, (_screenSize.height - height) * 0.5f, width, height);

    // The director lays out in design points and sets the viewport again.
    if (Director* director = Director::getInstance()) {
        director->setWindowSizeInPoints(getDesignResolutionSize());
        director->setProjection(director->getProjection());
    }
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy)
{
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    if (!_designResolutionSize.equals(Size(width, height)) || policy != _resolutionPolicy) {
        Director::setNeedsDraw();
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
    if (Director* director = Director::getInstance()) {
        director->setStatsLabelsDirty();
    }
}

void GLView::setFrameSize(float width, float height)
{
    // Compared before takeFrameSize overwrites both sizes. The canvas counts too, since a canvas
    // unlike the frame is replaced even when the frame stays the same.
    if (!_screenSize.equals(Size(width, height)) || !_designResolutionSize.equals(Size(width, height))) {
        Director::setNeedsDraw();
    }
    takeFrameSize(width, height);
}

// Leaves the policy, scales and viewport rectangle as they were. GLViewImpl::takeWindowSize
// therefore calls setDesignResolutionSize afterwards to lay them out for the new frame.
void GLView::takeFrameSize(float width, float height)
{
    _screenSize = Size(width, height);
    _designResolutionSize = _screenSize;
    Director* director = Director::getInstance();
    if (director && director->getOpenGLView()) {
        director->setWindowSizeInPoints(getDesignResolutionSize());
        // Made again when next shown: while the statistics are hidden, a
        // new frame size makes no texture, and so asks for no frame.
        director->setStatsLabelsDirty();
        director->applyDefaultRenderState();
    }
}

void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    scene->render(renderer, Mat4::IDENTITY, nullptr);
}

Size GLView::getVisibleSize() const
{
    // Only this policy crops the canvas. In a 960x640 frame at scale 2, a 640x320 canvas shows
    // 480x320 of itself, and getVisibleOrigin gives (80, 0).
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) * 0.5f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) * 0.5f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    return Rect(getVisibleOrigin(), getVisibleSize());
}

Rect GLView::getSafeAreaRect() const
{
    return getVisibleRect();
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    applyViewPortInPoints(x, y, w, h, 1.0f);
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    applyScissorInPoints(x, y, w, h, 1.0f);
}

bool GLView::isScissorEnabled()
{
    return Director::getInstance()->getRenderer()->getScissorTest();
}

Rect GLView::getScissorRect() const
{
    return scissorRectInPoints(1.0f);
}

void GLView::applyViewPortInPoints(float x, float y, float w, float h, float factor)
{
    Camera::Viewport viewport;
    // The viewport origin is in frame points already, so it takes only `factor`, while x takes the
    // scale as well. With x = 10, scale 1.5, origin 80 and factor 2 the result is 30 + 160 = 190
    // pixels; fractions are dropped.
    viewport.x = static_cast<int32_t>(x * _scaleX * factor + _viewPortRect.origin.x * factor);
    viewport.y = static_cast<int32_t>(y * _scaleY * factor + _viewPortRect.origin.y * factor);
    viewport.width = static_cast<int32_t>(static_cast<unsigned>(w * _scaleX * factor));
    viewport.height = static_cast<int32_t>(static_cast<unsigned>(h * _scaleY * factor));
    Camera::setDefaultViewport(viewport);
}

void GLView::applyScissorInPoints(float x, float y, float w, float h, float factor)
{
    Director::getInstance()->getRenderer()->setScissorRect(
        static_cast<float>(static_cast<int>(x * _scaleX * factor + _viewPortRect.origin.x * factor)),
        static_cast<float>(static_cast<int>(y * _scaleY * factor + _viewPortRect.origin.y * factor)),
        static_cast<float>(static_cast<unsigned>(w * _scaleX * factor)),
        static_cast<float>(static_cast<unsigned>(h * _scaleY * factor)));
}

// Undoes applyScissorInPoints, apart from the fractions dropped there, and needs the same factor:
// pixel 190 gives (190 - 160) / 3 = 10.
Rect GLView::scissorRectInPoints(float factor) const
{
    const Rect& r = Director::getInstance()->getRenderer()->getScissorRect();
    return Rect((r.origin.x - _viewPortRect.origin.x * factor) / (_scaleX * factor),
                (r.origin.y - _viewPortRect.origin.y * factor) / (_scaleY * factor), r.size.width / (_scaleX * factor),
                r.size.height / (_scaleY * factor));
}

// Nothing is clamped: with the viewport at y = 80 and scale 1.5, a touch at y = 40 in the
// letterbox maps to about -26.7.
Vec2 GLView::toTouchPoint(float x, float y) const
{
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> touches;
    for (int i = 0; i < kTouchSlots; ++i) {
        if (usedSlots & (1u << i)) {
            touches.push_back(touchSlots[i]);
        }
    }
    return touches;
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (slotOfTouchId.count(ids[i]) != 0) {
            continue;
        }
        const int slot = takeFreeSlot();
        // With no map entry made, later moves and the end of this id are skipped as well.
        if (slot < 0) {
            continue;
        }
        Touch* touch = new Touch;
        touchSlots[slot] = touch;
        const Vec2 point = toTouchPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        slotOfTouchId.emplace(ids[i], slot);
        touches.push_back(touch);
    }
    dispatchTouches(touches, EventTouch::EventCode::BEGAN);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const float force = fs ? fs[i] : 0.0f;
        const float maxForce = ms ? ms[i] : 0.0f;
        const auto found = slotOfTouchId.find(ids[i]);
        // Reached in normal use: a mouse press outside the viewport begins no touch, yet
        // GLViewImpl still sends its moves and release.
        if (found == slotOfTouchId.end()) {
            continue;
        }
        Touch* touch = touchSlots[found->second];
        if (!touch) {
            return;
        }
        const Vec2 point = toTouchPoint(xs[i], ys[i]);
        touch->setTouchInfo(found->second, point.x, point.y, force, maxForce);
        touches.push_back(touch);
    }
    dispatchTouches(touches, EventTouch::EventCode::MOVED);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

// Frees the map entry and slot before dispatching, so listeners calling getAllTouches no longer
// see these touches and their ids can begin again.
void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = slotOfTouchId.find(ids[i]);
        if (found == slotOfTouchId.end()) {
            continue;
        }
        // Copied first, because erasing the entry invalidates `found`.
        const int slot = found->second;
        slotOfTouchId.erase(found);
        Touch* touch = touchSlots[slot];
        // A slot emptied behind the map's back must not stop the other
        // touches of the call from ending and being released.
        if (!touch) {
            usedSlots &= ~(1u << slot);
            continue;
        }
        const Vec2 point = toTouchPoint(xs[i], ys[i]);
        touch->setTouchInfo(slot, point.x, point.y);
        touchSlots[slot] = nullptr;
        usedSlots &= ~(1u << slot);
        touches.push_back(touch);
    }
    dispatchTouches(touches, static_cast<EventTouch::EventCode>(eventCode));
    // Released only after the dispatch, since the event carries these same pointers.
    for (Touch* touch : touches) {
        touch->release();
    }
}

} // namespace kite
