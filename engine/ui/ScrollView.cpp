/*
 * Sets up the view around one inner container, forwards child and layout calls to it, and manages
 * scroll bars, scroll events and cloning. The container and the bars are protected children of the
 * view, so the child accessors, which ask the container, return content only. The direction
 * decides which bars exist, and a null bar pointer means there is no bar on that axis. Each frame,
 * update advances an automatic scroll while one is running. Events go through one dispatcher that
 * serves both kinds of callback.
 */
#include "ui/ScrollView.h"

#include "base/EventDispatcher.h"
#include "base/EventListenerMouse.h"
#include "base/ObjectFactory.h"
#include "ui/ScrollViewBar.h"

namespace kite::ui {

namespace {

const ObjectFactory::TypeEntry scrollViewType("ScrollView", &ScrollView::createInstance);

constexpr int kInnerContainerZ = 1;
constexpr int kInnerContainerTag = 1;
// Above the container's 1, so the bars draw over the content.
constexpr int kScrollBarZ = 2;

} // namespace

ScrollView::ScrollView()
{
    setTouchEnabled(true);
    setPropagateTouchEvents(false);
}

// The bars were added as protected children and are not released here; only the pointers are
// cleared.
ScrollView::~ScrollView()
{
    _verticalScrollBar = nullptr;
    _horizontalScrollBar = nullptr;
}

ScrollView* ScrollView::create()
{
    return createNode<ScrollView>();
}

Ref* ScrollView::createInstance()
{
    return create();
}

bool ScrollView::init()
{
    // The base init has to reach initRenderer, which creates _innerContainer, because the lines
    // below dereference it.
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) {
        initScrollBar();
    }
    auto* wheel = EventListenerMouse::create();
    // The lambda holds a bare this, so the listener must not outlive the view; registering it for
    // this node ties the two together.
    wheel->onMouseScroll = [this](EventMouse* event) { onMouseScroll(event); };
    getEventDispatcher()->addEventListenerForNode(wheel, this);
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    _innerContainer = Layout::create();
    _innerContainer->setColor(Color3B::WHITE);
    _innerContainer->setOpacity(255);
    // The content hangs under the container and not directly under the view, so colour and opacity
    // have to cascade through this extra level to reach it.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, kInnerContainerZ, kInnerContainerTag);
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Without the scheduled update, nothing would call processAutoScrolling and timed scrolls
    // would stand still.
    scheduleUpdate();
}

void ScrollView::onExit()
{
    Layout::onExit();
    stopOverallScroll();
}

void ScrollView::update(float dt)
{
    if (_autoScrolling) {
        processAutoScrolling(dt);
    }
}

void ScrollView::setDirection(Direction direction)
{
    _direction = direction;
    // The bars are rebuilt after _direction is stored, because initScrollBar reads it. Width,
    // colour and auto-hide settings go with the old bars, so set the direction before styling
    // them.
    if (_scrollBarEnabled) {
        removeScrollBar();
        initScrollBar();
    }
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

const Vec2& ScrollView::getInnerContainerPosition() const
{
    return _innerContainer->getPosition();
}

// Children.

// The short forms end in this class's own (child, z, tag) form, so that a
// list view inserting through them does not list the item twice.
void ScrollView::addChild(Node* child)
{
    ScrollView::addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    ScrollView::addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    // The child is dereferenced before the container sees it, so it must not be null. The view's
    // global order is copied once, at the moment of adding.
    child->setGlobalZOrder(getGlobalZOrder());
    _innerContainer->addChild(child, localZOrder, tag);
}

// Goes straight to the container and not through the (child, z, tag) form, so a subclass
// overriding only that form is not told of children added by name.
void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    child->setGlobalZOrder(getGlobalZOrder());
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeAllChildren()
{
    // A virtual call, unlike the qualified ones in addChild: a subclass that overrides the cleanup
    // form also handles this one.
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

// Returns the container's own list by reference, so changing it bypasses addChild and removeChild.
Vector<Node*>& ScrollView::getChildren()
{
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    // In a const method the member still points to a non-const Layout; the cast selects the const
    // overload.
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

int64_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

void ScrollView::setLayoutType(Type type)
{
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

// The view arranges nothing itself, since the children and the layout type belong to the
// container. Only the flag is cleared.
void ScrollView::doLayout()
{
    _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // In a linear layout the container holds the ordered children, so it does the search; other
    // layouts use the plain widget search.
    if (getLayoutType() == Type::VERTICAL || getLayoutType() == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// Scroll bars.

void ScrollView::forEachScrollBar(const std::function<void(ScrollViewBar*)>& call) const
{
    if (_verticalScrollBar) {
        call(_verticalScrollBar);
    }
    if (_horizontalScrollBar) {
        call(_horizontalScrollBar);
    }
}

void ScrollView::setScrollBarEnabled(bool enabled)
{
    // Enabling twice keeps the present bars and their settings, while switching off and on again
    // creates new ones.
    if (_scrollBarEnabled == enabled) {
        return;
    }
    if (_scrollBarEnabled) {
        removeScrollBar();
    }
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled) {
        initScrollBar();
    }
}

void ScrollView::initScrollBar()
{
    // Each test rules out only the opposite axis, so BOTH passes the two of them, as does NONE.
    // The null checks keep a repeated call from adding a second bar.
    if (_direction != Direction::HORIZONTAL && !_verticalScrollBar) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        // If creation fails the pointer stays null, which the bar setters and getters treat as
        // having no bar.
        if (_verticalScrollBar) {
            addProtectedChild(_verticalScrollBar, kScrollBarZ);
        }
    }
    if (_direction != Direction::VERTICAL && !_horizontalScrollBar) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (_horizontalScrollBar) {
            addProtectedChild(_horizontalScrollBar, kScrollBarZ);
        }
    }
}

void ScrollView::removeScrollBar()
{
    if (_verticalScrollBar) {
        removeProtectedChild(_verticalScrollBar, true);
        // Cleared straight after removal, which may destroy the bar; other methods take a non-null
        // pointer as a live one.
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& positionFromCorner)
{
    if (_direction != Direction::HORIZONTAL) {
        setScrollBarPositionFromCornerForVertical(positionFromCorner);
    }
    if (_direction != Direction::VERTICAL) {
        setScrollBarPositionFromCornerForHorizontal(positionFromCorner);
    }
}

void ScrollView::setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner)
{
    if (_verticalScrollBar) {
        _verticalScrollBar->setPositionFromCorner(positionFromCorner);
    }
}

Vec2 ScrollView::getScrollBarPositionFromCornerForVertical() const
{
    return _verticalScrollBar ? _verticalScrollBar->getPositionFromCorner() : Vec2::ZERO;
}

void ScrollView::setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner)
{
    if (_horizontalScrollBar) {
        _horizontalScrollBar->setPositionFromCorner(positionFromCorner);
    }
}

Vec2 ScrollView::getScrollBarPositionFromCornerForHorizontal() const
{
    return _horizontalScrollBar ? _horizontalScrollBar->getPositionFromCorner() : Vec2::ZERO;
}

// The view stores no bar settings. With no bar the value is dropped, and a bar created later does
// not receive it; the same holds for the setters below.
void ScrollView::setScrollBarWidth(float width)
{
    forEachScrollBar([width](ScrollViewBar* bar) { bar->setWidth(width); });
}

void ScrollView::setScrollBarColor(const Color3B& color)
{
    forEachScrollBar([&color](ScrollViewBar* bar) { bar->setColor(color); });
}

void ScrollView::setScrollBarOpacity(uint8_t opacity)
{
    forEachScrollBar([opacity](ScrollViewBar* bar) { bar->setOpacity(opacity); });
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled)
{
    forEachScrollBar([enabled](ScrollViewBar* bar) { bar->setAutoHideEnabled(enabled); });
}

void ScrollView::setScrollBarAutoHideTime(float seconds)
{
    forEachScrollBar([seconds](ScrollViewBar* bar) { bar->setAutoHideTime(seconds); });
}

namespace {

ScrollViewBar* firstBar(ScrollViewBar* vertical, ScrollViewBar* horizontal)
{
    return vertical ? vertical : horizontal;
}

} // namespace

float ScrollView::getScrollBarWidth() const
{
    ScrollViewBar* bar = firstBar(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getWidth() : 0.0f;
}

const Color3B& ScrollView::getScrollBarColor() const
{
    ScrollViewBar* bar = firstBar(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getColor() : Color3B::WHITE;
}

uint8_t ScrollView::getScrollBarOpacity() const
{
    ScrollViewBar* bar = firstBar(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getOpacity() : 255;
}

bool ScrollView::isScrollBarAutoHideEnabled() const
{
    ScrollViewBar* bar = firstBar(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->isAutoHideEnabled() : false;
}

float ScrollView::getScrollBarAutoHideTime() const
{
    ScrollViewBar* bar = firstBar(_verticalScrollBar, _horizontalScrollBar);
    return bar ? bar->getAutoHideTime() : 0.0f;
}

// Events.

void ScrollView::dispatchEvent(EventType event)
{
    // A callback may drop the last outside reference to the view. The extra one keeps it alive
    // until both callbacks have run and the members are no longer read.
    retain();
    if (_eventCallback) {
        _eventCallback(this, event);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(event));
    }
    release();
}

void ScrollView::processScrollEvent(MoveDirection dir, bool bounce)
{
    // Relies on the enum values lining up: the SCROLL_TO_ events are 0 to 3 in MoveDirection
    // order, the BOUNCE_ events 5 to 8. LEFT is 2, giving SCROLL_TO_LEFT, or with bounce 7,
    // BOUNCE_LEFT.
    dispatchEvent(static_cast<EventType>((bounce ? 5 : 0) + static_cast<int>(dir)));
}

void ScrollView::processScrollingEvent()
{
    if (!_scrolling) {
        // Set before dispatching, so a listener already sees isScrolling() as true and a nested
        // call does not send SCROLLING_BEGAN again. The first call sends two events, later ones
        // just SCROLLING.
        _scrolling = true;
        dispatchEvent(EventType::SCROLLING_BEGAN);
    }
    dispatchEvent(EventType::SCROLLING);
}

void ScrollView::processScrollingEndedEvent()
{
    // Cleared before the event goes out, so a scroll started from the listener sends its own
    // SCROLLING_BEGAN.
    _scrolling = false;
    dispatchEvent(EventType::SCROLLING_ENDED);
}

// Cloning.

Widget* ScrollView::createCloneInstance()
{
    return create();
}

void ScrollView::cloneChildWidgets(Widget* model)
{
    auto* source = dynamic_cast<ScrollView*>(model);
    if (!source) {
        Widget::cloneChildWidgets(model);
        return;
    }
    for (Node* child : source->getChildren()) {
        // Only widgets can be cloned this way; plain nodes in the source's container are left out
        // of the copy.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            addChild(widget->clone());
        }
    }
}

void ScrollView::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<ScrollView*>(model);
    // A model of another type copies nothing, not even its Layout properties.
    if (!source) {
        return;
    }
    Layout::copyClassProperties(model);
    // Comes before the bar settings, because the direction decides which bars exist to receive
    // them.
    setDirection(source->_direction);
    setInnerContainerPosition(source->getInnerContainerPosition());
    setInnerContainerSize(source->getInnerContainerSize());
    _topBoundary = source->_topBoundary;
    _bottomBoundary = source->_bottomBoundary;
    _leftBoundary = source->_leftBoundary;
    _rightBoundary = source->_rightBoundary;
    _bePressed = source->_bePressed;
    _childFocusCancelOffsetInInch = source->_childFocusCancelOffsetInInch;
    _touchMoves = source->_touchMoves;
    _scrolling = source->_scrolling;
    // The scroll state is copied as a set: with this flag on, the clone's update carries on from
    // the copied start, delta and elapsed time.
    _autoScrolling = source->_autoScrolling;
    _autoScrollAttenuate = source->_autoScrollAttenuate;
    _autoScrollStartPosition = source->_autoScrollStartPosition;
    _autoScrollTargetDelta = source->_autoScrollTargetDelta;
    _autoScrollTotalTime = source->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = source->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = source->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = source->_autoScrollBraking;
    _autoScrollBrakingStartPosition = source->_autoScrollBrakingStartPosition;
    _inertiaScrollEnabled = source->_inertiaScrollEnabled;
    _bounceEnabled = source->_bounceEnabled;
    // The clone calls the same listeners but passes itself as the sender.
    _eventCallback = source->_eventCallback;
    _ccEventCallback = source->_ccEventCallback;
    // From here the flag matches the source's, adding or removing bars if it differed, so the
    // block below runs just when the source has its bars enabled.
    setScrollBarEnabled(source->_scrollBarEnabled);
    if (_scrollBarEnabled) {
        if (_direction != Direction::HORIZONTAL) {
            setScrollBarPositionFromCornerForVertical(source->getScrollBarPositionFromCornerForVertical());
        }
        if (_direction != Direction::VERTICAL) {
            setScrollBarPositionFromCornerForHorizontal(source->getScrollBarPositionFromCornerForHorizontal());
        }
        // The getters read the source's vertical bar first and the setters write every bar, so
        // with BOTH the horizontal bar takes the vertical one's values.
        setScrollBarWidth(source->getScrollBarWidth());
        setScrollBarColor(source->getScrollBarColor());
        setScrollBarAutoHideEnabled(source->isScrollBarAutoHideEnabled());
        setScrollBarAutoHideTime(source->getScrollBarAutoHideTime());
    }
}

} // namespace kite::ui
