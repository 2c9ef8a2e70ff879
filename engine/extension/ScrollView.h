#pragma once

#include "2d/ActionTween.h"
#include "2d/Layer.h"
#include "renderer/CallbackCommand.h"

#include <vector>

namespace kite {

class Action;
class EventListenerTouchOneByOne;
class EventMouse;

namespace extension {

class ScrollView;

// Hears the offset and zoom changes of a scroll view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView*) {}
    virtual void scrollViewDidZoom(ScrollView*) {}
};

// A layer that shows a movable child node, the container, through a
// window of fixed size, the view. One touch drags the container, which
// glides on and slows down after release and, when bounceable, may be
// dragged beyond its limits and springs back; two touches zoom it. Drawing
// is clipped to the view by the renderer's scissor, intersected with any
// scissor already active.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    enum class Direction : int32_t {
        // A table whose direction has not been applied yet.
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    // Duration of animated offset and zoom changes, in seconds.
    static constexpr float kAnimationDuration = 0.15f;
    // Gliding velocity factor per frame.
    static constexpr float kDecelerationRate = 0.95f;
    // Gliding stops once both velocity components are at most this.
    static constexpr float kStopDistance = 1.0f;
    // A drag beyond the limits moves the container by this fraction.
    static constexpr float kBounceBackFactor = 0.35f;
    // Free gliding may pass the limits by this fraction of the view size.
    static constexpr float kInsetRatio = 0.2f;
    // Finger travel, in inches, before a touch counts as a drag.
    static constexpr float kMoveThresholdInches = 7.0f / 160.0f;

    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    // A 200 x 200 view with a container of its own.
    static ScrollView* create();

    bool init() override;
    // With a null container the view makes a layer anchored at its
    // lower-left corner.
    virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    void setViewSize(const Size& size);
    const Size& getViewSize() const { return _viewSize; }
    // Null and the current container are ignored; otherwise the old
    // container goes with every other child.
    void setContainer(Node* container);
    Node* getContainer() const { return _container; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }

    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isBounceable() const { return _bounceable; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    float getMinScale() const { return _minScale; }
    float getMaxScale() const { return _maxScale; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }

    // Points a notch of the mouse wheel moves the content. The wheel over
    // the view scrolls it within its edges and ends the wheel's event there.
    static constexpr float kDefaultWheelStep = 60.0f;
    void setWheelStep(float points) { _wheelStep = points; }
    float getWheelStep() const { return _wheelStep; }

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    void setSwallowTouches(bool swallow);

    // Offset: the container's position.
    Vec2 getContentOffset() const;
    // Outside the limits the container goes exactly there when the view is
    // bounceable, and is clamped into them otherwise.
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    void stopAnimatedContentOffset();
    // The range of container positions that keep the content over the view;
    // for content smaller than the view the minimum exceeds the maximum.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    // The content size is the container's.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void updateInset();
    // Whether the node's bounding box meets the visible part of the content
    // (touching edges count).
    bool isNodeVisible(Node* node) const;
    // The view in world coordinates, positive in size under flips.
    Rect getViewRect() const;

    float getZoomScale() const;
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    void setZoomScaleInDuration(float scale, float seconds);
    void updateTweenAction(float value, const std::string& key) override;

    // The container's own timers and actions and its children's.
    void pauseContainer();
    void resumeContainer();
    bool hasVisibleParents() const;

    // The container itself is a child of the view; every other node goes
    // into the container.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    // The container's children, then the view's own, the container included.
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    friend class Node;

    ScrollView();
    ~ScrollView() override;

    // Brings the container back inside its limits.
    void relocateContainer(bool animated);
    // One frame of gliding after a drag.
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void onBeforeDraw(Renderer* renderer);
    void onAfterDraw(Renderer* renderer);
    void reportScroll();
    void onMouseScroll(EventMouse* event);
    bool isTracked(Touch* touch) const;
    // Two touches' distance in the container's space.
    float pinchLength() const;
    bool movesHorizontally() const { return _direction == Direction::HORIZONTAL || _direction == Direction::BOTH; }
    bool movesVertically() const { return _direction == Direction::VERTICAL || _direction == Direction::BOTH; }

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0.0f;
    float _maxScale = 0.0f;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    float _wheelStep = kDefaultWheelStep;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    CallbackCommand _beforeDrawCommand;
    CallbackCommand _afterDrawCommand;
    Action* _animatedScrollAction = nullptr;
};

} // namespace extension
} // namespace kite
