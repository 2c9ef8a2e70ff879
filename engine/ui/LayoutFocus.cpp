/*
 * Finds the widget that takes the focus when it moves in a direction through nested layouts.
 * findNextFocusedWidget works in two modes: with _isFocusPassing set, or the layout itself
 * focused, it hands the focus down to a child chosen by distance; otherwise it steps along its own
 * axis from the current child. A step off the end wraps round when looping is on, or goes to the
 * base Widget search. The flag is set just before the focus is handed to another layout and
 * cleared on entry there.
 */
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"

#include <cfloat>
#include <cmath>

namespace kite::ui {

namespace {

bool isHorizontalMove(Widget::FocusDirection direction)
{
    return direction == Widget::FocusDirection::LEFT || direction == Widget::FocusDirection::RIGHT;
}

bool isVerticalMove(Widget::FocusDirection direction)
{
    return direction == Widget::FocusDirection::UP || direction == Widget::FocusDirection::DOWN;
}

Layout* layoutParentOf(const Node* node)
{
    return dynamic_cast<Layout*>(const_cast<Node*>(node)->getParent());
}

bool isFocusEnabledWidget(Node* node)
{
    auto* widget = dynamic_cast<Widget*>(node);
    return widget && widget->isFocusEnabled();
}

} // namespace

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // Focus is being handed to this layout or rests on it, so it must either pass it down or hand
    // it on to its parent.
    if (_isFocusPassing || isFocused()) {
        Layout* parent = layoutParentOf(this);
        _isFocusPassing = false;
        if (!_passFocusToChild) {
            if (parent) {
                // The flag puts the parent into this same branch; without it the parent could
                // treat the call as a step from one of its children.
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return this;
        }
        Widget* next = passFocusToChild(direction, current);
        // A Layout as the result means the descent did not end on a leaf, so the search carries on
        // from the parent; without a parent that layout is the answer.
        if (dynamic_cast<Layout*>(next) && parent) {
            parent->_isFocusPassing = true;
            return parent->findNextFocusedWidget(direction, this);
        }
        return next;
    }
    // A step starts from a focused widget or from a layout; anything else, null included, is
    // returned unchanged.
    if (!current || (!current->isFocused() && !dynamic_cast<Layout*>(current))) {
        return current;
    }
    const bool alongTheAxis = (_layoutType == Type::VERTICAL && isVerticalMove(direction)) ||
                              (_layoutType == Type::HORIZONTAL && isHorizontalMove(direction));
    if (alongTheAxis) {
        const bool backwards = direction == FocusDirection::UP || direction == FocusDirection::LEFT;
        return backwards ? getPreviousFocusedWidget(direction, current) : getNextFocusedWidget(direction, current);
    }
    if (_layoutType != Type::VERTICAL && _layoutType != Type::HORIZONTAL) {
        return current;
    }
    // The move goes across the axis and so leaves this layout: the base search takes over if an
    // enclosing layout has somewhere to go or loops in that direction, and otherwise the focus
    // stays put.
    if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

bool Layout::checkFocusEnabledChild() const
{
    for (Node* child : getChildren()) {
        if (isFocusEnabledWidget(child)) {
            return true;
        }
    }
    return false;
}

// Distances are measured from getCurrentFocusedWidget, while current is only passed to the focus
// event. A layout without a child that accepts focus returns itself.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current)
{
    if (!checkFocusEnabledChild()) {
        return this;
    }
    Widget* focused = getCurrentFocusedWidget();
    findProperSearchingFunctor(direction, focused);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, focused) : 0;
    Widget* next = getChildWidgetByIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

// Picks nearest or farthest by comparing the base's centre with that of the first leaf in here. If
// the leaf lies in the direction of the move, the near side is entered: going LEFT from x 300 to a
// leaf at x 100 gives nearest. If it lies the other way, as in a wrap LEFT from x 0 to a leaf at x
// 100, the farthest child is chosen. The choice replaces onPassFocusToChild.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget)
{
    Widget* leaf = findFirstNonLayoutWidget();
    // With nothing to compare, the functor set by an earlier call stays in place.
    if (!baseWidget || !leaf) {
        return;
    }
    const Vec2 previous = getWorldCenterPoint(baseWidget);
    const Vec2 next = getWorldCenterPoint(leaf);
    bool nearest = false;
    switch (direction) {
    case FocusDirection::LEFT:
        nearest = previous.x > next.x;
        break;
    case FocusDirection::RIGHT:
        nearest = previous.x <= next.x;
        break;
    case FocusDirection::UP:
        nearest = previous.y < next.y;
        break;
    case FocusDirection::DOWN:
        nearest = next.y < previous.y;
        break;
    default:
        return;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findFarthestChildWidgetIndex(d, base); };
    }
}

// Counts children that are no widgets too, so the index fits getChildWidgetByIndex. Returns 0 when
// no child accepts focus, the same as for a match at the front.
int Layout::findFirstFocusEnabledWidgetIndex() const
{
    int index = 0;
    for (Node* child : getChildren()) {
        if (isFocusEnabledWidget(child)) {
            return index;
        }
        ++index;
    }
    return 0;
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(direction, baseWidget, true);
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
{
    return findChildWidgetIndexByDistance(direction, baseWidget, false);
}

int Layout::findChildWidgetIndexByDistance(FocusDirection direction, Widget* baseWidget, bool nearest)
{
    if (!baseWidget || baseWidget == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    if (static_cast<int>(direction) > static_cast<int>(FocusDirection::DOWN)) {
        return 0;
    }
    const Vec2 basePosition = getWorldCenterPoint(baseWidget);
    // Starting at the worst possible value lets the first real candidate win. A nested layout with
    // nothing to measure returns that same value and, as the comparison is strict, is not picked.
    float distance = nearest ? FLT_MAX : -FLT_MAX;
    int found = 0;
    int index = 0;
    for (Node* child : getChildren()) {
        if (isFocusEnabledWidget(child)) {
            auto* widget = static_cast<Widget*>(child);
            auto* layout = dynamic_cast<Layout*>(widget);
            const float d = layout ? layout->calculateDistance(baseWidget, nearest)
                                   : (getWorldCenterPoint(widget) - basePosition).length();
            if (nearest ? d < distance : d > distance) {
                found = index;
                distance = d;
            }
        }
        ++index;
    }
    return found;
}

// Distances are compared as whole points, so that widgets within a point
// of each other count as equally near and the first one scanned wins.
float Layout::calculateDistance(Widget* baseWidget, bool nearest) const
{
    float distance = nearest ? FLT_MAX : -FLT_MAX;
    const Vec2 basePosition = getWorldCenterPoint(baseWidget);
    for (Node* child : getChildren()) {
        float candidate = 0.0f;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            candidate = layout->calculateDistance(baseWidget, nearest);
        } else if (isFocusEnabledWidget(child)) {
            candidate = (getWorldCenterPoint(static_cast<Widget*>(child)) - basePosition).length();
        } else {
            continue;
        }
        // For example, 40.9 and 40.2 both become 40.
        candidate = std::trunc(candidate);
        distance = nearest ? std::fmin(distance, candidate) : std::fmax(distance, candidate);
    }
    return distance;
}

// The widget must not be null. The centre is taken in the widget's own space, (40, 20) for a size
// of 80 by 40, and then converted.
Vec2 Layout::getWorldCenterPoint(Widget* widget) const
{
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width * 0.5f, size.height * 0.5f));
}

// Adds up the children's sizes on both axes, then cuts the sum across the stacking axis down by
// the number of leaf widgets. A column of three 100 by 20 widgets sums to 300 by 60, loses 2 * 100
// in width and ends as 100 by 60.
Size Layout::getLayoutAccumulatedSize() const
{
    Size size;
    int widgetCount = 0;
    for (Node* child : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->getLayoutAccumulatedSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                margin = parameter->getMargin();
            }
            // Half of each margin pair is added, so left 10 and right 6 add 8.
            size.width += widget->getContentSize().width + (margin.left + margin.right) * 0.5f;
            size.height += widget->getContentSize().height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // A layout without widget children has nothing to take off.
    if (widgetCount > 0) {
        const auto count = static_cast<float>(widgetCount);
        if (_layoutType == Type::VERTICAL) {
            size.width -= (count - 1.0f) * (size.width / count);
        } else if (_layoutType == Type::HORIZONTAL) {
            size.height -= (count - 1.0f) * (size.height / count);
        }
    }
    return size;
}

// Searches depth first in child order, whether or not the leaf accepts focus. A nested layout
// without leaves is passed over.
Widget* Layout::findFirstNonLayoutWidget() const
{
    for (Node* child : getChildren()) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Scans from index to the end and then from the front up to it, skipping children that are no
// widgets: index 2 of 4 tries 2, 3, 0, 1. A negative index or one past the end still covers all
// children. Null means that no child is a widget.
Widget* Layout::getChildWidgetByIndex(int64_t index) const
{
    const Vector<Node*>& children = getChildren();
    const auto count = static_cast<int64_t>(children.size());
    for (int64_t i = std::max<int64_t>(index, 0); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) {
            return widget;
        }
    }
    for (int64_t i = 0; i < std::min(index, count); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

// Climbs through the Layout ancestors and checks at each level that the node on the path sits at
// the edge the move heads for. In a row of three, RIGHT needs position 2, while UP and DOWN ask
// nothing of a row and the climb goes on. A layout that is neither row nor column gives false; a
// widget with no Layout parent gives true.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const
{
    Node* node = widget;
    for (Layout* parent = layoutParentOf(node); parent; node = parent, parent = layoutParentOf(node)) {
        const Vector<Node*>& children = parent->getChildren();
        const int64_t position = children.getIndex(node);
        const int64_t last = static_cast<int64_t>(children.size()) - 1;
        const Type type = parent->getLayoutType();
        if (type == Type::HORIZONTAL) {
            if ((direction == FocusDirection::LEFT && position != 0) ||
                (direction == FocusDirection::RIGHT && position != last)) {
                return false;
            }
            if (!isHorizontalMove(direction) && !isVerticalMove(direction)) {
                return false;
            }
        } else if (type == Type::VERTICAL) {
            if ((direction == FocusDirection::UP && position != 0) ||
                (direction == FocusDirection::DOWN && position != last)) {
                return false;
            }
            if (!isHorizontalMove(direction) && !isVerticalMove(direction)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Ancestors that do not loop are skipped. A looping one gives true if it runs along the move, and
// is passed over if it is a row or column across it.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const
{
    for (Layout* parent = layoutParentOf(widget); parent; parent = layoutParentOf(parent)) {
        if (!parent->isLoopFocus()) {
            continue;
        }
        const Type type = parent->getLayoutType();
        if (isVerticalMove(direction)) {
            if (type == Type::VERTICAL) {
                return true;
            }
            if (type != Type::HORIZONTAL) {
                return false;
            }
        } else if (isHorizontalMove(direction)) {
            if (type == Type::HORIZONTAL) {
                return true;
            }
            if (type != Type::VERTICAL) {
                return false;
            }
        } else {
            return false;
        }
    }
    return false;
}

Widget* Layout::enterOrFocus(Widget* target, FocusDirection direction, Widget* current)
{
    if (auto* layout = dynamic_cast<Layout*>(target)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, target);
    return target;
}

// Deals with a step past the last or first child. True means result holds the final answer; false
// comes only with looping on, when the child at wrapIndex refuses focus and the caller has to step
// on from there.
bool Layout::focusAtTheEnd(FocusDirection direction, Widget* current, int64_t wrapIndex, Widget*& result)
{
    // After skipped steps current may be a leaf that refuses focus, so for a leaf the widget
    // really holding the focus is returned.
    Widget* stay = dynamic_cast<Layout*>(current) ? current : getCurrentFocusedWidget();
    if (!_loopFocus) {
        if (!isLastWidgetInContainer(current, direction) || isWidgetAncestorSupportLoopFocus(this, direction)) {
            result = Widget::findNextFocusedWidget(direction, this);
        } else {
            result = stay;
        }
        return true;
    }
    // Without this test, a loop over children that all refuse focus would circle until the
    // caller's step limit.
    if (!checkFocusEnabledChild()) {
        result = stay;
        return true;
    }
    Widget* wrapped = getChildWidgetByIndex(wrapIndex);
    if (wrapped && wrapped->isFocusEnabled()) {
        result = enterOrFocus(wrapped, direction, current);
        return true;
    }
    return false;
}

// Children that refuse focus are stepped over; every step moves to another
// child, so the walk is bounded by twice the child count in case no child
// takes focus at all.
Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const Vector<Node*>& children = getChildren();
    const auto count = static_cast<int64_t>(children.size());
    for (int64_t steps = 0; steps <= 2 * count + 1; ++steps) {
        const int64_t index = children.getIndex(current) + 1;
        Widget* next = nullptr;
        if (index < count) {
            next = getChildWidgetByIndex(index);
            if (!next) {
                return current;
            }
            if (next->isFocusEnabled()) {
                return enterOrFocus(next, direction, current);
            }
        } else {
            if (Widget* result = nullptr; focusAtTheEnd(direction, current, 0, result)) {
                return result;
            }
            next = getChildWidgetByIndex(0);
        }
        current = next;
    }
    return current;
}

// Steps towards index 0; below it, focusAtTheEnd gets the last index, count - 1, as the place to
// wrap to.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current)
{
    const Vector<Node*>& children = getChildren();
    const auto count = static_cast<int64_t>(children.size());
    for (int64_t steps = 0; steps <= 2 * count + 1; ++steps) {
        const int64_t index = children.getIndex(current) - 1;
        Widget* previous = nullptr;
        if (index >= 0) {
            previous = getChildWidgetByIndex(index);
            if (!previous) {
                return current;
            }
            if (previous->isFocusEnabled()) {
                return enterOrFocus(previous, direction, current);
            }
        } else {
            if (Widget* result = nullptr; focusAtTheEnd(direction, current, count - 1, result)) {
                return result;
            }
            previous = getChildWidgetByIndex(count - 1);
        }
        current = previous;
    }
    return current;
}

} // namespace kite::ui
