/*
 * Finds list items by position, moves the list to them and snaps it to a magnetic anchor. A point
 * given as a ratio of the view is turned into the inner container's space, the item nearest to it
 * is searched for, and that item's place is turned back into a container position to jump or
 * scroll to. Snapping hooks into the end of a touch, into attenuating scrolls and into a change of
 * magnetic type. Positions are read from the items' current boundaries, so a pending layout has to
 * run before a destination is computed.
 */
#include "ui/ListView.h"

#include <algorithm>

namespace kite::ui {

namespace {

// An item's point at the anchor, in the inner container's space.
Vec2 anchorPointOf(Widget* item, const Vec2& anchor)
{
    // The anchor is a ratio of the item's size: with a left boundary of 300 and a width of 100,
    // anchor x 0.5 gives 350, while 0 and 1 give the two edges.
    return Vec2(item->getLeftBoundary() + anchor.x * item->getContentSize().width,
                item->getBottomBoundary() + anchor.y * item->getContentSize().height);
}

float distanceToAnchor(Widget* item, const Vec2& target, const Vec2& anchor)
{
    return (target - anchorPointOf(item, anchor)).length();
}

} // namespace

// Finding items.

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    if (_items.empty()) {
        return nullptr;
    }
    const int64_t first = 0;
    const int64_t last = _items.size() - 1;
    return findClosestItem(targetPosition, itemAnchorPoint, first,
                           distanceToAnchor(_items.at(first), targetPosition, itemAnchorPoint), last,
                           distanceToAnchor(_items.at(last), targetPosition, itemAnchorPoint));
}

// A bisection over the item order, which holds while the items lie in a
// line: about log2(n) distances instead of n.
Widget* ListView::findClosestItem(const Vec2& targetPosition, const Vec2& itemAnchorPoint, int64_t firstIndex,
                                  float distanceFromFirst, int64_t lastIndex, float distanceFromLast) const
{
    // Each pass keeps the end nearer to the target and pulls the other end in to the middle,
    // reusing the distances already known. With anchor points at 50, 150, 250, 350 and 450 and a
    // target of 320, the ends are 270 and 130 away, so the range becomes 2..4; then 70 against 130
    // makes it 2..3, and 70 against 30 picks index 3. A tie goes to the lower index.
    while (true) {
        if (firstIndex == lastIndex) {
            return _items.at(firstIndex);
        }
        if (lastIndex - firstIndex == 1) {
            return distanceFromFirst <= distanceFromLast ? _items.at(firstIndex) : _items.at(lastIndex);
        }
        // The ends are at least two apart here, so the middle lies strictly between them; the
        // range shrinks on each pass and the loop must end.
        const int64_t middle = (firstIndex + lastIndex) / 2;
        const float distanceFromMiddle = distanceToAnchor(_items.at(middle), targetPosition, itemAnchorPoint);
        if (distanceFromFirst <= distanceFromLast) {
            lastIndex = middle;
            distanceFromLast = distanceFromMiddle;
        } else {
            firstIndex = middle;
            distanceFromFirst = distanceFromMiddle;
        }
    }
}

// Subtracting the container's position undoes its scroll offset: in a view 300 wide with the
// container at x -200, anchor x 0.5 is 150 in the view and 350 in the container.
Vec2 ListView::viewPointInInnerContainer(const Vec2& anchor) const
{
    const Size& view = getContentSize();
    return Vec2(view.width * anchor.x, view.height * anchor.y) - _innerContainer->getPosition();
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    return getClosestItemToPosition(viewPointInInnerContainer(positionRatioInView), itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

// Compares item centres with the middle of the view's left edge. A list that does not run
// horizontally gives null, as the vertical pair below does for a list that is not vertical.
Widget* ListView::getLeftmostItemInCurrentView() const
{
    return _direction == Direction::HORIZONTAL
               ? getClosestItemToPositionInCurrentView(Vec2(0.0f, 0.5f), Vec2(0.5f, 0.5f))
               : nullptr;
}

Widget* ListView::getRightmostItemInCurrentView() const
{
    return _direction == Direction::HORIZONTAL
               ? getClosestItemToPositionInCurrentView(Vec2(1.0f, 0.5f), Vec2(0.5f, 0.5f))
               : nullptr;
}

Widget* ListView::getTopmostItemInCurrentView() const
{
    // The y axis points up, so ratio 1 is the view's top edge and 0 its bottom edge.
    return _direction == Direction::VERTICAL ? getClosestItemToPositionInCurrentView(Vec2(0.5f, 1.0f), Vec2(0.5f, 0.5f))
                                             : nullptr;
}

Widget* ListView::getBottommostItemInCurrentView() const
{
    return _direction == Direction::VERTICAL ? getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.5f))
                                             : nullptr;
}

// Moving to items.

Vec2 ListView::calculateItemDestination(const Vec2& positionRatioInView, Widget* item,
                                        const Vec2& itemAnchorPoint) const
{
    const Size& view = getContentSize();
    const Vec2 viewPoint(view.width * positionRatioInView.x, view.height * positionRatioInView.y);
    // The container position that brings the item's anchor onto the view point: with the item's
    // point at 350 and the view point at 150, the container has to stand at -200.
    return -(anchorPointOf(item, itemAnchorPoint) - viewPoint);
}

void ListView::jumpToItem(int64_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    Widget* item = getItem(itemIndex);
    if (!item) {
        return;
    }
    // The destination is read from the item's boundaries, which are stale until pending items are
    // placed.
    doLayout();
    Vec2 destination = calculateItemDestination(positionRatioInView, item, itemAnchorPoint);
    if (!isBounceEnabled()) {
        // The boundary check takes a move, not a position, hence the difference. Its result is the
        // correction that brings the destination back within the limits when the list may not
        // bounce.
        destination += getHowMuchOutOfBoundary(destination - _innerContainer->getPosition());
    }
    jumpToDestination(destination);
}

void ListView::scrollByWheel(float notches)
{
    if (_magneticType == MagneticType::NONE) {
        ScrollView::scrollByWheel(notches);
        return;
    }
    // Fractions of a notch are saved up until they make a whole item: three steps of 0.4 add up to
    // 1.2, which moves one item and leaves 0.2. The cast cuts towards zero, so scrolling the other
    // way works alike.
    _wheelNotches += notches;
    const auto items = static_cast<int64_t>(_wheelNotches);
    _wheelNotches -= static_cast<float>(items);
    const Vec2 anchor = magneticAnchor(_magneticType);
    Widget* current = getClosestItemToPositionInCurrentView(anchor, anchor);
    if (items == 0 || !current || _items.empty()) {
        return;
    }
    const int64_t last = static_cast<int64_t>(_items.size()) - 1;
    // Steps beyond either end stop at the first or last item, since jumpToItem would ignore an
    // index that has no item.
    const int64_t target = std::clamp(getIndex(current) + items, int64_t{0}, last);
    stopAutoScroll();
    jumpToItem(target, anchor, anchor);
    processScrollingEvent();
}

void ListView::scrollToItem(int64_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(int64_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    Widget* item = getItem(itemIndex);
    if (!item) {
        return;
    }
    // No layout runs here, unlike in jumpToItem. A caller with unplaced items has to lay them out
    // first, as PageView::scrollToItem does.
    startAutoScrollToDestination(calculateItemDestination(positionRatioInView, item, itemAnchorPoint), timeInSec, true);
}

// The jumps place pending items first, so the destination counts them.

void ListView::jumpToBottom()
{
    doLayout();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop()
{
    doLayout();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft()
{
    doLayout();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight()
{
    doLayout();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft()
{
    doLayout();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight()
{
    doLayout();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft()
{
    doLayout();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight()
{
    doLayout();
    ScrollView::jumpToBottomRight();
}

void ListView::jumpToPercentVertical(float percent)
{
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent)
{
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent)
{
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// Magnetic scroll.

Vec2 ListView::magneticAnchor(MagneticType type) const
{
    // The same anchor is used twice by the callers: as the ratio in the view and as the point on
    // the item that should meet it.
    switch (type) {
    case MagneticType::CENTER:
        return Vec2(0.5f, 0.5f);
    case MagneticType::BOTH_END:
        // The top left corner covers both directions: a horizontal list lines up left edges by x
        // and a vertical one top edges by y. A moving list picks the end by its direction of
        // travel in startAttenuatingAutoScroll.
        return Vec2(0.0f, 1.0f);
    case MagneticType::LEFT:
        return Vec2(0.0f, 0.5f);
    case MagneticType::RIGHT:
        return Vec2(1.0f, 0.5f);
    case MagneticType::TOP:
        return Vec2(0.5f, 1.0f);
    case MagneticType::BOTTOM:
        return Vec2(0.5f, 0.0f);
    case MagneticType::NONE:
        break;
    }
    return Vec2::ZERO;
}

void ListView::setMagneticType(MagneticType type)
{
    _magneticType = type;
    // The limits in getHowMuchOutOfBoundary depend on the magnetic type, so an earlier result no
    // longer holds.
    markOutOfBoundaryDirty();
    startMagneticScroll();
}

Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    // The ordinary limits apply unless an end item has to travel past them to reach its anchor.
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_END) {
        return ScrollView::getHowMuchOutOfBoundary(addition);
    }
    const Size& view = getContentSize();
    const Size& firstSize = _items.front()->getContentSize();
    const Size& lastSize = _items.back()->getContentSize();
    Vec2 first;
    Vec2 last;
    switch (_magneticType) {
    case MagneticType::CENTER:
        // Half the free space lets the first and last items rest in the middle: a first item 100
        // wide in a view 300 wide may stand 100 in from the left boundary.
        first = Vec2((view.width - firstSize.width) * 0.5f, (view.height - firstSize.height) * 0.5f);
        last = Vec2((view.width - lastSize.width) * 0.5f, (view.height - lastSize.height) * 0.5f);
        break;
    case MagneticType::LEFT:
    case MagneticType::TOP:
        // The last item may travel all the way to the leading edge, leaving the rest of the view
        // empty behind it.
        last = Vec2(view.width - lastSize.width, view.height - lastSize.height);
        break;
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        first = Vec2(view.width - firstSize.width, view.height - firstSize.height);
        break;
    default:
        break;
    }
    return getHowMuchOutOfBoundaryWithin(addition, _leftBoundary + first.x, _rightBoundary - last.x,
                                         _topBoundary - first.y, _bottomBoundary + last.y);
}

void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    Vec2 adjustedDeltaMove = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        adjustedDeltaMove = flattenVectorByDirection(deltaMove);
        // A move that would leave the limits is not snapped; it goes to the base class with just
        // its cross axis removed.
        if (getHowMuchOutOfBoundary(adjustedDeltaMove) == Vec2::ZERO) {
            Vec2 anchor = magneticAnchor(_magneticType);
            if (_magneticType == MagneticType::BOTH_END) {
                if (_direction == Direction::HORIZONTAL) {
                    // A container moving right uncovers items on the left, so the left edge is the
                    // one to line up; moving left uses the right edge.
                    anchor = adjustedDeltaMove.x > 0.0f ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f);
                } else if (_direction == Direction::VERTICAL) {
                    anchor = adjustedDeltaMove.y > 0.0f ? Vec2(0.5f, 0.0f) : Vec2(0.5f, 1.0f);
                }
            }
            const Vec2 magneticPosition = viewPointInInnerContainer(anchor);
            // Moving the container by the delta shifts the view's point the opposite way in
            // container space. From 350 with a delta of -120 the scroll would end at 470; if the
            // nearest item point is 450, the delta becomes 350 - 450 = -100 and the scroll ends
            // exactly on that item.
            if (Widget* item = getClosestItemToPosition(magneticPosition - adjustedDeltaMove, anchor)) {
                adjustedDeltaMove = magneticPosition - anchorPointOf(item, anchor);
            }
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjustedDeltaMove, initialVelocity);
}

void ListView::startMagneticScroll()
{
    if (_items.empty() || _magneticType == MagneticType::NONE) {
        return;
    }
    const Vec2 anchor = magneticAnchor(_magneticType);
    Widget* item = getClosestItemToPosition(viewPointInInnerContainer(anchor), anchor);
    scrollToItem(getIndex(item), anchor, anchor);
}

void ListView::handleReleaseLogic(Touch* touch)
{
    ScrollView::handleReleaseLogic(touch);
    // The base class may already have started a scroll, which startAttenuatingAutoScroll has aimed
    // at an item. Snapping again would replace it, so this is for a list left at rest.
    if (!isAutoScrolling()) {
        startMagneticScroll();
    }
}

} // namespace kite::ui
