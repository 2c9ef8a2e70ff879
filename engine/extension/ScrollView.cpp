/*
 * Shows a container node through a fixed window and moves or scales it by touch, mouse wheel or
 * actions. Drags, wheel steps, zooming and deceleration hand their result to setContentOffset,
 * which places the container and tells the delegate; an animated scroll instead moves it by an
 * action and reports from a scheduled callback. The limits come from minContainerOffset and
 * maxContainerOffset, which follow the container's size, scale and anchor. The tracked touches and
 * the drag flags decide between dragging and pinching. Drawing is enclosed by two renderer
 * commands that set the scissor and put it back.
 */
#include "extension/ScrollView.h"

#include "2d/ActionTween.h"
#include "2d/InstantActions.h"
#include "2d/MoveActions.h"
#include "2d/Sequence.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace kite::extension {

namespace {

constexpr float kDefaultViewSide = 200.0f;
constexpr int kReservedTouches = 15;

// The overlap of two rectangles that are known to meet.
Rect intersection(const Rect& a, const Rect& b)
{
    // For example, (0, 0, 100, 100) and (60, 40, 100, 100) share (60, 40, 40, 60). Rectangles that
    // do not meet would give a negative side.
    const float x = std::max(a.getMinX(), b.getMinX());
    const float y = std::max(a.getMinY(), b.getMinY());
    return Rect(x, y, std::min(a.getMaxX(), b.getMaxX()) - x, std::min(a.getMaxY(), b.getMaxY()) - y);
}

void setScissor(const Rect& rect)
{
    Director::getInstance()->getOpenGLView()->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width,
                                                                 rect.size.height);
}

} // namespace

ScrollView::ScrollView() = default;

// A move still running calls back into this view when it ends; it stops
// with the view.
ScrollView::~ScrollView()
{
    // The action was retained in setContentOffsetInDuration, so it is released even when there is
    // no container left to stop it on.
    if (_animatedScrollAction) {
        if (_container) {
            _container->stopAction(_animatedScrollAction);
        }
        _animatedScrollAction->release();
    }
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container)
{
    auto* view = new (std::nothrow) ScrollView;
    if (!view) {
        return nullptr;
    }
    // A view that failed to initialise is deleted directly, as it is not in the autorelease pool
    // yet. A successful one is, so the caller must retain it or add it to a parent.
    if (!view->initWithViewSize(viewSize, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

ScrollView* ScrollView::create()
{
    return createNode<ScrollView>();
}

bool ScrollView::init()
{
    return initWithViewSize(Size(kDefaultViewSide, kDefaultViewSide), nullptr);
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container)
{
    if (!Layer::init()) {
        return false;
    }
    // A container passed in keeps its own anchor here, whereas setContainer forces the anchor to
    // the bottom left.
    _container = container;
    if (!_container) {
        _container = Layer::create();
        _container->setIgnoreAnchorPointForPosition(false);
        _container->setAnchorPoint(Vec2::ZERO);
    }
    setViewSize(viewSize);
    setTouchEnabled(true);
    // The wheel listener is separate from the touch listener, so setTouchEnabled(false) does not
    // turn it off.
    auto* wheel = EventListenerMouse::create();
    wheel->onMouseScroll = [this](EventMouse* event) { onMouseScroll(event); };
    getEventDispatcher()->addEventListenerForNode(wheel, this);
    _touches.reserve(kReservedTouches);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    // _container must be set by now: addChild recognises it and attaches it to the layer itself.
    addChild(_container);
    // With both limits at 1, setZoomScale clamps every request to 1 until the range is widened.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setViewSize(const Size& size)
{
    _viewSize = size;
    // The qualified call sizes the view's own node. This class's setContentSize would resize the
    // container instead.
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container)
{
    if (!container || container == _container) {
        return;
    }
    // The new container may be a child of the old one: keep it alive
    // through the clearing.
    container->retain();
    // This also sets _container to null, so the new container can only be assigned afterwards.
    removeAllChildrenWithCleanup(true);
    _container = container;
    _container->setIgnoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ZERO);
    addChild(_container);
    // Balances the retain above; the child list holds the container now.
    container->release();
    setViewSize(_viewSize);
}

void ScrollView::setTouchEnabled(bool enabled)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The old listener goes first, so enabling twice does not leave two of them handling the same
    // touch.
    if (_touchListener) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
    // Touches in progress are forgotten, because no end event will arrive to clear them.
    if (!enabled) {
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
        return;
    }
    _touchListener = EventListenerTouchOneByOne::create();
    // A new listener starts with swallowing on; an earlier call to setSwallowTouches does not
    // carry over.
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    dispatcher->addEventListenerForNode(_touchListener, this);
}

void ScrollView::setSwallowTouches(bool swallow)
{
    if (_touchListener) {
        _touchListener->setSwallowTouches(swallow);
    }
}

// The offset is the container's position, so it usually grows more negative as the view moves
// right or up over the content.
Vec2 ScrollView::getContentOffset() const
{
    return _container ? _container->getPosition() : Vec2::ZERO;
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated)
{
    if (animated) {
        setContentOffsetInDuration(offset, kAnimationDuration);
        return;
    }
    if (!_container) {
        return;
    }
    Vec2 position = offset;
    // Only a view that does not bounce is clamped here, and the animated path above skips this
    // step. If the content is smaller than the view, low exceeds high and low wins: a view of 200
    // over content of 100 with a zero anchor gives 100.
    if (!_bounceable) {
        const Vec2 low = minContainerOffset();
        const Vec2 high = maxContainerOffset();
        position.x = std::max(std::min(position.x, high.x), low.x);
        position.y = std::max(std::min(position.y, high.y), low.y);
    }
    _container->setPosition(position);
    reportScroll();
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds)
{
    if (!_container) {
        return;
    }
    // Only one move runs at a time. Without this, the pointer to the earlier action would be
    // overwritten and its reference lost.
    stopAnimatedContentOffset();
    auto* move = Sequence::create(MoveTo::create(seconds, offset),
                                  CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); }), nullptr);
    _animatedScrollAction = _container->runAction(move);
    // The reference keeps the pointer valid after the move has ended by itself. It is given up at
    // the next stop or in the destructor.
    _animatedScrollAction->retain();
    // The action moves the container without passing through setContentOffset, so this callback
    // tells the delegate about the steps in between.
    schedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
}

void ScrollView::stopAnimatedContentOffset()
{
    if (!_animatedScrollAction) {
        return;
    }
    if (_container) {
        _container->stopAction(_animatedScrollAction);
    }
    _animatedScrollAction->release();
    _animatedScrollAction = nullptr;
    unschedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
    reportScroll();
}

void ScrollView::performedAnimatedScroll(float)
{
    // A drag reports its own movement through setContentOffset, so this callback withdraws.
    if (_dragging) {
        unschedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
        return;
    }
    reportScroll();
}

// Runs as the last step of the sequence, giving the delegate the final position once the per-frame
// reports end.
void ScrollView::stoppedAnimatedScroll(Node*)
{
    unschedule(static_cast<ScheduleSelector>(&ScrollView::performedAnimatedScroll));
    reportScroll();
}

void ScrollView::reportScroll()
{
    if (_delegate) {
        _delegate->scrollViewDidScroll(this);
    }
}

// The largest offset, at which the container's left and bottom edges meet those of the view. It is
// zero for an ignored or bottom-left anchor; an anchor of 0.5 on a width of 400 at scale 1 gives
// 200.
Vec2 ScrollView::maxContainerOffset() const
{
    if (!_container) {
        return Vec2::ZERO;
    }
    const Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    return Vec2(anchor.x * size.width * _container->getScaleX(), anchor.y * size.height * _container->getScaleY());
}

// The smallest offset, at which the right and top edges meet. A view of 200 over content of 400 at
// scale 1.5 with a zero anchor gives 200 - 600 = -400. Content smaller than the view makes this
// exceed maxContainerOffset.
Vec2 ScrollView::minContainerOffset() const
{
    if (!_container) {
        return Vec2::ZERO;
    }
    const Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    return Vec2(_viewSize.width - (1.0f - anchor.x) * size.width * _container->getScaleX(),
                _viewSize.height - (1.0f - anchor.y) * size.height * _container->getScaleY());
}

void ScrollView::setContentSize(const Size& size)
{
    if (_container) {
        _container->setContentSize(size);
        // The bounce limits depend on the content size, so they are worked out again after it
        // changes.
        updateInset();
    }
}

const Size& ScrollView::getContentSize() const
{
    return _container ? _container->getContentSize() : Size::ZERO;
}

// Widens the offset limits by a share of the view size on each side. deaccelerateScrolling lets a
// bouncing view coast this far before it is brought back.
void ScrollView::updateInset()
{
    if (!_container) {
        return;
    }
    const Vec2 margin(_viewSize.width * kInsetRatio, _viewSize.height * kInsetRatio);
    _maxInset = maxContainerOffset() + margin;
    _minInset = minContainerOffset() - margin;
}

bool ScrollView::isNodeVisible(Node* node) const
{
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // The window expressed in the container's coordinates: an offset of -100 at scale 2 with a
    // view 200 wide covers x from 50 to 150. The node's box is relative to its parent, so this
    // suits direct children of a container anchored at the bottom left.
    const Rect visible(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return visible.intersectsRect(node->getBoundingBox());
}

Rect ScrollView::getViewRect() const
{
    Vec2 corner = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // Multiplies the scales up to the root. Rotation is not taken into account.
    for (const Node* p = getParent(); p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // Under a negative scale the corner is the right edge. With a width of 200, a scale of -1 and
    // a corner at 300, the rectangle becomes 100 to 300 with a positive width.
    if (scaleX < 0.0f) {
        corner.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        corner.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(corner.x, corner.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

float ScrollView::getZoomScale() const
{
    return _container ? _container->getScale() : 1.0f;
}

void ScrollView::setZoomScale(float scale)
{
    if (!_container || scale == _container->getScale()) {
        return;
    }
    const Vec2 centre =
        _touchLength == 0.0f ? convertToWorldSpace(Vec2(_viewSize.width / 2, _viewSize.height / 2)) : _touchPoint;
    // Remembers which point of the container lies at the focus, so the shift below can bring it
    // back there. Going from scale 1 to 2 around 100 with the container at 0 moves that point to
    // 200, and the container is shifted by -100.
    const Vec2 oldCentre = _container->convertToNodeSpace(centre);
    _container->setScale(std::max(std::min(scale, _maxScale), _minScale));
    const Vec2 newCentre = _container->convertToWorldSpace(oldCentre);
    if (_delegate) {
        _delegate->scrollViewDidZoom(this);
    }
    // Going through setContentOffset applies the limits of a view that does not bounce, and sends
    // the scroll report after the zoom report.
    setContentOffset(_container->getPosition() + (centre - newCentre), false);
}

void ScrollView::setZoomScale(float scale, bool animated)
{
    if (animated) {
        setZoomScaleInDuration(scale, kAnimationDuration);
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::setZoomScaleInDuration(float scale, float seconds)
{
    if (seconds <= 0.0f) {
        setZoomScale(scale);
        return;
    }
    const float current = getZoomScale();
    if (scale != current) {
        // The tween hands its values to updateTweenAction, so each step is clamped and centred
        // like a direct zoom.
        runAction(ActionTween::create(seconds, "zoomScale", current, scale));
    }
}

void ScrollView::updateTweenAction(float value, const std::string&)
{
    setZoomScale(value);
}

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 low = minContainerOffset();
    const Vec2 high = maxContainerOffset();
    const Vec2 old = getContentOffset();
    Vec2 target = old;
    // The clamps nest in opposite order on the two axes, which matters when content is smaller
    // than the view and low exceeds high. For a view of 200 over content of 100 with a zero
    // anchor, x ends at 0 and y at 100, so the content sits at the top left.
    if (movesHorizontally()) {
        target.x = std::min(std::max(old.x, low.x), high.x);
    }
    if (movesVertically()) {
        target.y = std::max(std::min(old.y, high.y), low.y);
    }
    // Content already within its limits starts no animation and sends no report.
    if (target != old) {
        setContentOffset(target, animated);
    }
}

// Runs once per frame after a drag: moves by the last distance, shrinks that distance, and stops
// when it is small or a limit is reached.
void ScrollView::deaccelerateScrolling(float)
{
    const auto self = static_cast<ScheduleSelector>(&ScrollView::deaccelerateScrolling);
    if (_dragging || !_container) {
        unschedule(self);
        return;
    }
    _container->setPosition(_container->getPosition() + _scrollDistance);
    const Vec2 high = _bounceable ? _maxInset : maxContainerOffset();
    const Vec2 low = _bounceable ? _minInset : minContainerOffset();
    // Read before setContentOffset can clamp it, so the tests below still see that a limit was
    // passed.
    const Vec2 at = _container->getPosition();
    _scrollDistance = _scrollDistance * kDecelerationRate;
    setContentOffset(at, false);
    const bool slow = std::fabs(_scrollDistance.x) <= kStopDistance && std::fabs(_scrollDistance.y) <= kStopDistance;
    const bool pastY = movesVertically() && (at.y >= high.y || at.y <= low.y);
    const bool pastX = movesHorizontally() && (at.x >= high.x || at.x <= low.x);
    if (slow || pastY || pastX) {
        unschedule(self);
        // Brings a container that coasted into the bounce margin back to its proper limits.
        relocateContainer(true);
    }
}

// Reaches the container and its direct children, not deeper descendants. A container must be set,
// here and in resumeContainer.
void ScrollView::pauseContainer()
{
    _container->pause();
    for (Node* child : _container->getChildren()) {
        child->pause();
    }
}

void ScrollView::resumeContainer()
{
    for (Node* child : _container->getChildren()) {
        child->resume();
    }
    _container->resume();
}

// Starts at the parent; callers test the view's own visibility separately.
bool ScrollView::hasVisibleParents() const
{
    for (const Node* p = getParent(); p; p = p->getParent()) {
        if (!p->isVisible()) {
            return false;
        }
    }
    return true;
}

// Children given to the view go into the container, so they scroll with it. The container itself
// must go to the layer, or it would be added to itself.
void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    if (child == _container || !_container) {
        Layer::addChild(child, localZOrder, tag);
    } else {
        _container->addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child == _container || !_container) {
        Layer::addChild(child, localZOrder, name);
    } else {
        _container->addChild(child, localZOrder, name);
    }
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (child == _container || !_container) {
        Layer::removeChild(child, cleanup);
    } else {
        _container->removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_container) {
        _container->removeAllChildrenWithCleanup(cleanup);
    }
    Layer::removeAllChildrenWithCleanup(cleanup);
    // The layer has let go of the container, so the pointer must not stay. Until setContainer
    // supplies another, new children go to the layer.
    _container = nullptr;
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    const ModelViewScope scope(_modelViewTransform);

    _beforeDrawCommand.init(getGlobalZOrder());
    // The scissor change is queued instead of made here, because drawing happens later, when the
    // renderer carries out its commands.
    _beforeDrawCommand.func = [this, renderer] { onBeforeDraw(renderer); };
    renderer->addCommand(&_beforeDrawCommand);

    const Vector<Node*>& children = getChildren();
    // The second pass continues from the index returned here, with the view's own drawing in
    // between.
    const int64_t front = visitChildrenBehind(children, renderer, flags);
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    visitChildrenFrom(children, front, renderer, flags);

    _afterDrawCommand.init(getGlobalZOrder());
    _afterDrawCommand.func = [this, renderer] { onAfterDraw(renderer); };
    renderer->addCommand(&_afterDrawCommand);
}

void ScrollView::onBeforeDraw(Renderer* renderer)
{
    if (!_clippingToBounds) {
        return;
    }
    _scissorRestored = false;
    const Rect frame = getViewRect();
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view->isScissorEnabled()) {
        // Inside another clipped area, the outer rectangle is saved so that onAfterDraw can
        // reinstate it; the test stays enabled for whoever turned it on.
        _scissorRestored = true;
        _parentScissorRect = view->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            setScissor(intersection(frame, _parentScissorRect));
        }
    } else {
        renderer->setScissorTest(true);
        setScissor(frame);
    }
}

// Relies on what the matching onBeforeDraw recorded, so the two must run as a pair with the same
// clipping setting.
void ScrollView::onAfterDraw(Renderer* renderer)
{
    if (!_clippingToBounds) {
        return;
    }
    if (_scissorRestored) {
        setScissor(_parentScissorRect);
    } else {
        renderer->setScissorTest(false);
    }
}

bool ScrollView::isTracked(Touch* touch) const
{
    return std::find(_touches.begin(), _touches.end(), touch) != _touches.end();
}

// Measured in the container's space, so the result also depends on its current scale. Two tracked
// touches and a container are required.
float ScrollView::pinchLength() const
{
    return _container->convertTouchToNodeSpace(_touches[0]).distance(_container->convertTouchToNodeSpace(_touches[1]));
}

void ScrollView::onMouseScroll(EventMouse* event)
{
    if (!isVisible() || !hasVisibleParents() || !_container) {
        return;
    }
    // The cursor is in the GL coordinates of a touch's location.
    if (!getViewRect().containsPoint(Vec2(event->getCursorX(), event->getCursorY()))) {
        return;
    }
    // The event is consumed even when the content cannot move any further.
    event->stopPropagation();
    // A horizontal view uses the sideways wheel if it turned and the ordinary wheel otherwise.
    const bool sideways = _direction == Direction::HORIZONTAL && event->getScrollX() != 0.0f;
    const float travel = (sideways ? event->getScrollX() : event->getScrollY()) * _wheelStep;
    // The container rises to show what lies below, and goes left to show
    // what lies to the right; along an axis the content fits, it stays.
    const Vec2 low = minContainerOffset();
    const Vec2 high = maxContainerOffset();
    Vec2 offset = getContentOffset();
    // std::clamp needs low not to exceed high, and this test ensures it. When both directions are
    // allowed, the horizontal axis moves only if the vertical one has no room.
    if (movesVertically() && low.y < high.y) {
        offset.y = std::clamp(offset.y + travel, low.y, high.y);
    } else if (movesHorizontally() && low.x < high.x) {
        offset.x = std::clamp(offset.x - travel, low.x, high.x);
    }
    if (offset != getContentOffset()) {
        // A move still running would overwrite the new offset on its next step.
        stopAnimatedContentOffset();
        setContentOffset(offset, false);
    }
}

bool ScrollView::onTouchBegan(Touch* touch, Event*)
{
    if (!isVisible() || !hasVisibleParents() || !_container) {
        return false;
    }
    // Once a drag has moved, further fingers are refused, so a pinch can only begin before that.
    if (_touches.size() > 2 || _touchMoved) {
        return false;
    }
    if (!getViewRect().containsPoint(touch->getLocation())) {
        return false;
    }
    if (!isTracked(touch)) {
        _touches.push_back(touch);
    }
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        // Besides starting the drag, this flag makes deceleration and the reports of an animated
        // scroll end at their next tick.
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        const Vec2 first = convertTouchToNodeSpace(_touches[0]);
        const Vec2 second = convertTouchToNodeSpace(_touches[1]);
        _touchPoint = (first + second) * 0.5f;
        _touchLength = pinchLength();
        // Turns the drag into a pinch. The flag stays off when one finger lifts, so the remaining
        // finger does not start dragging.
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*)
{
    if (!isVisible() || !hasVisibleParents() || !isTracked(touch)) {
        return;
    }
    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 move = newPoint - _touchPoint;
        const Vec2 low = minContainerOffset();
        const Vec2 high = maxContainerOffset();
        const Vec2 at = _container->getPosition();
        // Judged by the position before this move: a container already outside its limits follows
        // the finger at a reduced rate.
        const bool beyondX = at.x < low.x || at.x > high.x;
        const bool beyondY = at.y < low.y || at.y > high.y;
        float distance = 0.0f;
        switch (_direction) {
        case Direction::HORIZONTAL:
            distance = move.x;
            break;
        case Direction::VERTICAL:
            distance = move.y;
            break;
        default:
            distance = move.length();
            break;
        }
        if (movesVertically() && beyondY) {
            move.y *= kBounceBackFactor;
        }
        if (movesHorizontally() && beyondX) {
            move.x *= kBounceBackFactor;
        }
        if (!_touchMoved) {
            const GLView* view = Director::getInstance()->getOpenGLView();
            const float pointsPerInch = static_cast<float>(Device::getDPI());
            // Converts points to inches using the mean of the two view scales: 8 points at scale 2
            // on a 160 DPI screen are 0.1 inch. Below the threshold _touchPoint stays put, so slow
            // movement still adds up.
            const float inches = distance * (view->getScaleX() + view->getScaleY()) / 2.0f / pointsPerInch;
            if (std::fabs(inches) < kMoveThresholdInches) {
                return;
            }
            // The distance used to pass the threshold is dropped, so the content does not jump
            // when the drag begins.
            move = Vec2::ZERO;
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (_direction == Direction::HORIZONTAL) {
            move.y = 0.0f;
        } else if (_direction == Direction::VERTICAL) {
            move.x = 0.0f;
        }
        // The last move becomes the starting speed for deaccelerateScrolling.
        _scrollDistance = move;
        setContentOffset(_container->getPosition() + move, false);
    } else if (_touches.size() == 2 && !_dragging && _touchLength != 0.0f) {
        // pinchLength shrinks as the container grows, so multiplying by the current scale cancels
        // that out. Fingers first 100 apart at scale 1 and now 150 apart give 1.5; the next event
        // measures 100 at scale 1.5 and gives 1.5 again.
        setZoomScale(_container->getScale() * pinchLength() / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*)
{
    if (!isVisible() || !hasVisibleParents()) {
        return;
    }
    const auto tracked = std::find(_touches.begin(), _touches.end(), touch);
    if (tracked != _touches.end()) {
        // Tested before the touch is erased, while the count still includes it. Only a single
        // finger that really moved sets the content coasting.
        if (_touches.size() == 1 && _touchMoved) {
            schedule(static_cast<ScheduleSelector>(&ScrollView::deaccelerateScrolling));
        }
        _touches.erase(tracked);
    }
    if (_touches.empty()) {
        // Must be cleared before the first deceleration tick, which would otherwise take the drag
        // as still going on and stop.
        _dragging = false;
        _touchMoved = false;
    }
}

// Forgets the touch as onTouchEnded does, but starts no deceleration, so the content stays where
// the drag left it.
void ScrollView::onTouchCancelled(Touch* touch, Event*)
{
    if (!isVisible() || !hasVisibleParents()) {
        return;
    }
    const auto tracked = std::find(_touches.begin(), _touches.end(), touch);
    if (tracked != _touches.end()) {
        _touches.erase(tracked);
        if (_touches.empty()) {
            _dragging = false;
            _touchMoved = false;
        }
    }
}

} // namespace kite::extension
