#pragma once

#include "ui/Layout.h"
#include "ui/TouchMoveSamples.h"

#include <functional>
#include <string>

namespace kite {
class EventMouse;
}

namespace kite::ui {

class ScrollViewBar;

// Shows part of a larger inner container through its clipped rectangle and
// moves the container by dragging, with inertia after a flick, an optional
// rubber band past the edges with an automatic return, timed and eased
// scrolls to computed destinations, immediate jumps, scroll bars and a
// stream of scroll events. A drag that begins on a child widget is taken
// over once the finger has moved farther than a small distance in inches,
// so rows stay tappable and the view stays draggable.
//
// The inner container's position is its bottom-left corner in the view's
// space; it is never smaller than the view.
//
// The mouse wheel over the view scrolls it, the wheel step a notch, within
// its edges; the view then ends the wheel's event, so nothing under it
// scrolls too. A view drawn over another (a list in a menu) hears it first.
class ScrollView : public Layout {
public:
    enum class Direction : int32_t { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : int32_t {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
        CONTAINER_MOVED = 9,
        SCROLLING_BEGAN = 10,
        SCROLLING_ENDED = 11,
        AUTOSCROLL_ENDED = 12,
    };
    enum class MoveDirection : int32_t { TOP = 0, BOTTOM = 1, LEFT = 2, RIGHT = 3 };

    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    static Ref* createInstance();

    std::string getDescription() const override { return "ScrollView"; }
    bool init() override;

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // At least the view's size on each axis; the content's top and left
    // edges stay at the view's.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    // Timed and eased scrolls; the corner and both-direction forms need
    // direction BOTH.
    virtual void stopScroll();
    virtual void stopAutoScroll();
    virtual void stopOverallScroll();
    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    // A percent that is not finite, here and for the jumps, moves nothing.
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    // Immediate moves to the same destinations.
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    // 0 at the top (left) end, 100 at the other; 0 on an axis where the
    // content is exactly as large as the view, which cannot scroll.
    float getScrolledPercentVertical() const;
    float getScrolledPercentHorizontal() const;
    Vec2 getScrolledPercentBothDirection() const;

    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void setTouchTotalTimeThreshold(float seconds) { _touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return _touchTotalTimeThreshold; }
    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // Scroll bars. The setters reach every bar the view has; the getters
    // read the vertical bar, else the horizontal one, else a default. The
    // corner setters and getters of a bar the view lacks do nothing and
    // give (0, 0).
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& positionFromCorner);
    void setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForVertical() const;
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForHorizontal() const;
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const;
    void setScrollBarColor(const Color3B& color);
    const Color3B& getScrollBarColor() const;
    void setScrollBarOpacity(uint8_t opacity);
    uint8_t getScrollBarOpacity() const;
    void setScrollBarAutoHideEnabled(bool enabled);
    bool isScrollBarAutoHideEnabled() const;
    void setScrollBarAutoHideTime(float seconds);
    float getScrollBarAutoHideTime() const;
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }

    // How far the container would lie out of bounds after moving by
    // addition, as the correction that brings it back.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO);
    bool isOutOfBoundary();
    bool isOutOfBoundary(MoveDirection edge);

    // Children live in the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    int64_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Points a notch of the wheel moves the content.
    static constexpr float kDefaultWheelStep = 60.0f;
    void setWheelStep(float points) { _wheelStep = points; }
    float getWheelStep() const { return _wheelStep; }

    // The flick velocity of the current drag, points per second.
    Vec2 calculateTouchMoveVelocity() const;
    const TouchMoveSamples& getTouchMoveSamples() const { return _touchMoves; }
    float getChildFocusCancelOffsetInInch() const { return _childFocusCancelOffsetInInch; }

protected:
    friend class Node;

    ScrollView();
    ~ScrollView() override;

    void initRenderer() override;
    void onSizeChanged() override;
    // Moves the content for notches of the wheel, positive towards the end
    // (down, or right along a horizontal view), and stops there.
    virtual void scrollByWheel(float notches);
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    virtual void initScrollBar();
    virtual void removeScrollBar();
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    virtual void scrollChildren(const Vec2& deltaMove);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    virtual float getAutoScrollStopEpsilon() const;

    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    bool calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* currentPoint, Vec3* previousPoint);
    void gatherTouchMove(const Vec2& delta);
    void startInertiaScroll(const Vec2& touchMoveVelocity);
    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    bool isNecessaryAutoScrollBrake();
    void processAutoScrolling(float deltaTime);
    bool startBounceBackIfNeeded();
    void jumpToDestination(const Vec2& destination);
    void processScrollEvent(MoveDirection dir, bool bounce);
    void processScrollingEvent();
    void processScrollingEndedEvent();
    void dispatchEvent(EventType event);
    void markOutOfBoundaryDirty() { _outOfBoundaryAmountDirty = true; }
    // The out-of-boundary computation against the given boundaries, with
    // the cache for a zero addition.
    Vec2 getHowMuchOutOfBoundaryWithin(const Vec2& addition, float left, float right, float top, float bottom);
    // Every existing bar, vertical first.
    void forEachScrollBar(const std::function<void(ScrollViewBar*)>& call) const;

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;

private:
    // Takes a wheel turn over the view; see the class comment.
    void onMouseScroll(EventMouse* event);

    // The destination of the timed and immediate families.
    Vec2 destinationOfPercentVertical(float percent) const;
    Vec2 destinationOfPercentHorizontal(float percent) const;
    Vec2 destinationOfPercentBoth(const Vec2& percent) const;

    bool _bePressed = false;
    float _childFocusCancelOffsetInInch = 0.04375f;
    TouchMoveSamples _touchMoves;
    float _touchTotalTimeThreshold = 0.5f;
    bool _scrolling = false;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty = true;
    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    ccScrollViewCallback _eventCallback;
    float _wheelStep = kDefaultWheelStep;
};

} // namespace kite::ui
