/*
 * Turns a list into pages that fill the view and come to rest centred. The current page index
 * follows the centre item on each move of the container; a press records the page a turn starts
 * from, and a release decides between turning one page and snapping back. When the scroll that
 * follows ends on a page other than the recorded one, the turning event goes out. An optional
 * indicator is kept in step with the page count, the index and the view's size.
 */
#include "ui/PageView.h"

#include "base/ObjectFactory.h"
#include "ui/PageViewIndicator.h"

#include <algorithm>

namespace kite::ui {

namespace {

const ObjectFactory::TypeEntry pageViewType("PageView", &PageView::createInstance);

constexpr int kIndicatorZ = 10000;
const Color3B kSelectedIndexColor(100, 100, 255);
const Vec2 kCentre(0.5f, 0.5f);

} // namespace

PageView* PageView::create()
{
    return createNode<PageView>();
}

Ref* PageView::createInstance()
{
    return create();
}

bool PageView::init()
{
    if (!ListView::init()) {
        return false;
    }
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

void PageView::setDirection(Direction direction)
{
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL) {
        // Each call puts the indicator back at the direction's default place, bottom centre or
        // left middle, even if another one was set before.
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    } else if (direction == Direction::VERTICAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    }
    if (_indicator) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

int64_t PageView::centerItemIndex() const
{
    return getIndex(getCenterItemInCurrentView());
}

int64_t PageView::getCurrentPageIndex()
{
    // The stored index is trusted while the layout is clean; with a layout pending it is measured
    // again.
    if (isItemsLayoutDirty()) {
        _currentPageIndex = centerItemIndex();
    }
    return _currentPageIndex;
}

void PageView::setCurrentPageIndex(int64_t index)
{
    jumpToItem(index, kCentre, kCentre);
}

void PageView::scrollToItem(int64_t index)
{
    scrollToItem(index, -1.0f);
}

void PageView::scrollToItem(int64_t index, float timeInSec)
{
    // ListView::scrollToItem reads item boundaries without laying out, so newly added pages have
    // to be placed here.
    if (isItemsLayoutDirty()) {
        forceDoLayout();
    }
    // A negative time stands for the list's default scroll time, which is what the overload
    // without a time passes.
    ListView::scrollToItem(index, kCentre, kCentre, timeInSec < 0.0f ? _scrollTime : timeInSec);
}

void PageView::addEventListener(const ccPageViewCallback& callback)
{
    _eventCallback = callback;
    // The listener is bound to this view. It stays silent when the scroll ends on the page where
    // the touch began, so a swipe that snaps back is not reported as a turn.
    ScrollView::addEventListener([this](Ref*, ScrollView::EventType type) {
        if (type == ScrollView::EventType::AUTOSCROLL_ENDED && _previousPageIndex != _currentPageIndex) {
            pageTurningEvent();
        }
    });
}

void PageView::pageTurningEvent()
{
    // The view has to outlive both callbacks, either of which may release it.
    retain();
    if (_eventCallback) {
        _eventCallback(this, EventType::TURNING);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(EventType::TURNING));
    }
    // Lets the next press record a new starting page.
    _isTouchBegin = false;
    release();
}

// Pages fill the view.
void PageView::remedyLayoutParameter(Widget* item)
{
    if (item) {
        item->setContentSize(getContentSize());
    }
    ListView::remedyLayoutParameter(item);
}

void PageView::doLayout()
{
    if (!isItemsLayoutDirty()) {
        return;
    }
    ListView::doLayout();
    if (_indicator) {
        // Measured after the list's layout, since the page at the centre may have changed with the
        // new positions.
        _currentPageIndex = centerItemIndex();
        _indicator->indicate(_currentPageIndex);
    }
}

void PageView::onItemListChanged()
{
    ListView::onItemListChanged();
    if (_indicator) {
        _indicator->reset(_items.size());
    }
}

void PageView::onSizeChanged()
{
    ListView::onSizeChanged();
    refreshIndicatorPosition();
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    _currentPageIndex = centerItemIndex();
    if (_indicator) {
        _indicator->indicate(_currentPageIndex);
    }
}

void PageView::handlePressLogic(Touch* touch)
{
    ListView::handlePressLogic(touch);
    // A press that interrupts a turn still in progress keeps the first starting page, so the event
    // compares the final page with the one the user really left.
    if (!_isTouchBegin) {
        _currentPageIndex = centerItemIndex();
        _previousPageIndex = _currentPageIndex;
        _isTouchBegin = true;
    }
}

void PageView::handleReleaseLogic(Touch* touch)
{
    // Skips ListView's version on purpose: that one may snap to the nearest page straight away,
    // while here the swipe decides first.
    ScrollView::handleReleaseLogic(touch);
    // The clamp below needs at least one page, or its upper bound would be less than its lower
    // one.
    if (_items.empty()) {
        return;
    }
    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    Widget* currentPage = getItem(_currentPageIndex);
    // A slow release is no swipe, so the nearest page settles in the centre.
    if (velocity.length() < SWIPE_VELOCITY_THRESHOLD || !currentPage) {
        startMagneticScroll();
        return;
    }
    // The move that would centre the current page again; its sign tells on which side of its
    // resting place the page now is.
    const Vec2 back =
        flattenVectorByDirection(calculateItemDestination(kCentre, currentPage, kCentre) - getInnerContainerPosition());
    // A swipe in the direction of that move is already bringing the current page in. With pages
    // 300 wide, page 2 rests at -600; dragged right to -400, page 1 is the current one and needs
    // +100, so a swipe to the right settles on page 1 instead of running on to page 0. Dragged
    // just to -550, page 2 needs -50, and the same swipe turns to page 1.
    if (velocity.x * back.x > 0.0f || velocity.y * back.y > 0.0f) {
        startMagneticScroll();
        return;
    }
    // The velocity has one axis left, the other being zero: right or down goes to the previous
    // page, left or up to the next.
    int64_t index = _currentPageIndex + ((velocity.x >= 0.0f && velocity.y <= 0.0f) ? -1 : 1);
    index = std::clamp<int64_t>(index, 0, _items.size() - 1);
    _currentPageIndex = index;
    scrollToItem(index);
}

// Indicator.

void PageView::setIndicatorEnabled(bool enabled)
{
    if (enabled == (_indicator != nullptr)) {
        return;
    }
    if (!enabled) {
        removeProtectedChild(_indicator, true);
        _indicator = nullptr;
        return;
    }
    _indicator = PageViewIndicator::create();
    if (!_indicator) {
        return;
    }
    _indicator->setDirection(_direction);
    addProtectedChild(_indicator, kIndicatorZ);
    _indicator->setSelectedIndexColor(kSelectedIndexColor);
    refreshIndicatorPosition();
    // The pages already there get their dots at once, not only after the
    // next change of the page list.
    _indicator->reset(_items.size());
    // A negative stored index names no page, so the centre page is measured instead.
    _indicator->indicate(_currentPageIndex >= 0 ? _currentPageIndex : centerItemIndex());
}

void PageView::refreshIndicatorPosition()
{
    if (_indicator) {
        const Size& size = getContentSize();
        _indicator->setPosition(
            Vec2(size.width * _indicatorPositionAsAnchorPoint.x, size.height * _indicatorPositionAsAnchorPoint.y));
    }
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint)
{
    _indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    refreshIndicatorPosition();
}

void PageView::setIndicatorPosition(const Vec2& position)
{
    // Without an indicator the position is dropped, whereas setIndicatorPositionAsAnchorPoint
    // stores its ratio for an indicator enabled later.
    if (!_indicator) {
        return;
    }
    const Size& size = getContentSize();
    // Kept as a ratio so that it follows a resize: x 100 in a view 400 wide is stored as 0.25 and
    // becomes 200 at a width of 800. A zero side stores 0 instead of dividing by it.
    _indicatorPositionAsAnchorPoint = Vec2(size.width != 0.0f ? position.x / size.width : 0.0f,
                                           size.height != 0.0f ? position.y / size.height : 0.0f);
    _indicator->setPosition(position);
}

Vec2 PageView::getIndicatorPosition() const
{
    if (_indicator) {
        return _indicator->getPosition();
    }
    const Size& size = getContentSize();
    return Vec2(size.width * _indicatorPositionAsAnchorPoint.x, size.height * _indicatorPositionAsAnchorPoint.y);
}

// This setter and the style setters below act on an existing indicator and are not remembered
// without one; the getters then answer with defaults.
void PageView::setIndicatorSpaceBetweenIndexNodes(float space)
{
    if (_indicator) {
        _indicator->setSpaceBetweenIndexNodes(space);
    }
}

float PageView::getIndicatorSpaceBetweenIndexNodes() const
{
    return _indicator ? _indicator->getSpaceBetweenIndexNodes() : PageViewIndicator::DEFAULT_SPACE_BETWEEN_INDEX_NODES;
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color)
{
    if (_indicator) {
        _indicator->setSelectedIndexColor(color);
    }
}

Color3B PageView::getIndicatorSelectedIndexColor() const
{
    return _indicator ? _indicator->getSelectedIndexColor() : kSelectedIndexColor;
}

void PageView::setIndicatorIndexNodesColor(const Color3B& color)
{
    if (_indicator) {
        _indicator->setIndexNodesColor(color);
    }
}

Color3B PageView::getIndicatorIndexNodesColor() const
{
    return _indicator ? _indicator->getIndexNodesColor() : Color3B::WHITE;
}

void PageView::setIndicatorSelectedIndexOpacity(uint8_t opacity)
{
    if (_indicator) {
        _indicator->setSelectedIndexOpacity(opacity);
    }
}

uint8_t PageView::getIndicatorSelectedIndexOpacity() const
{
    return _indicator ? _indicator->getSelectedIndexOpacity() : 255;
}

void PageView::setIndicatorIndexNodesOpacity(uint8_t opacity)
{
    if (_indicator) {
        _indicator->setIndexNodesOpacity(opacity);
    }
}

uint8_t PageView::getIndicatorIndexNodesOpacity() const
{
    return _indicator ? _indicator->getIndexNodesOpacity() : PageViewIndicator::DEFAULT_INDEX_NODES_OPACITY;
}

void PageView::setIndicatorIndexNodesScale(float scale)
{
    if (_indicator) {
        _indicator->setIndexNodesScale(scale);
        // The current page is marked again after the dots change, as it is after a change of
        // texture.
        _indicator->indicate(_currentPageIndex);
    }
}

float PageView::getIndicatorIndexNodesScale() const
{
    return _indicator ? _indicator->getIndexNodesScale() : 1.0f;
}

void PageView::setIndicatorIndexNodesTexture(const std::string& texName, Widget::TextureResType texType)
{
    if (_indicator) {
        _indicator->setIndexNodesTexture(texName, texType);
        _indicator->indicate(_currentPageIndex);
    }
}

// Cloning.

Widget* PageView::createCloneInstance()
{
    return create();
}

void PageView::copyClassProperties(Widget* model)
{
    auto* source = dynamic_cast<PageView*>(model);
    if (!source) {
        return;
    }
    ListView::copyClassProperties(model);
    // The page view's own scroll listener was copied bound to the source;
    // this view listens for itself.
    if (source->_eventCallback) {
        addEventListener(source->_eventCallback);
    }
    _ccEventCallback = source->_ccEventCallback;
    _currentPageIndex = source->_currentPageIndex;
    _previousPageIndex = source->_previousPageIndex;
    _autoScrollStopEpsilon = source->_autoScrollStopEpsilon;
    // Copied after the base properties because a call to setDirection would put the default ratio
    // back.
    _indicatorPositionAsAnchorPoint = source->_indicatorPositionAsAnchorPoint;
    _isTouchBegin = source->_isTouchBegin;
}

} // namespace kite::ui
