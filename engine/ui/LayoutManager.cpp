/*
 * Positions the children of a layout in one of three ways: in a column from the top, in a row from
 * the left, or by an alignment to the parent or a named sibling. Each doLayout reads the size and
 * elements through LayoutProtocol, skips children whose parameter is of another kind, and sets
 * positions but not sizes. The linear managers carry a running boundary from child to child. The
 * relative one keeps its working state in members during a run and repeats passes so that children
 * can wait for the siblings they depend on.
 */
#include "ui/LayoutManager.h"

#include "2d/Node.h"
#include "base/RefHolding.h"
#include "ui/LayoutParameter.h"
#include "ui/LayoutProtocol.h"

#include <array>
#include <new>

namespace kite::ui {

namespace {

// The child's parameter of the given kind; null for a child that is no
// widget or whose current parameter is of another kind.
LayoutParameter* parameterOf(Node* child, LayoutParameter::Type kind)
{
    auto* widget = dynamic_cast<LayoutParameterProtocol*>(child);
    if (!widget) {
        return nullptr;
    }
    LayoutParameter* parameter = widget->getLayoutParameter();
    return parameter && parameter->getLayoutType() == kind ? parameter : nullptr;
}

LinearLayoutParameter* linearParameterOf(Node* child)
{
    return static_cast<LinearLayoutParameter*>(parameterOf(child, LayoutParameter::Type::LINEAR));
}

RelativeLayoutParameter* relativeParameterOf(Node* child)
{
    return static_cast<RelativeLayoutParameter*>(parameterOf(child, LayoutParameter::Type::RELATIVE));
}

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// Which margins an alignment applies after placing: + left, - right,
// - top, + bottom.
struct MarginUse {
    bool left;
    bool right;
    bool top;
    bool bottom;
};

// Indexed by the numeric value of the alignment, so the rows must keep the order of the
// enumerators. ABOVE_LEFT, for example, uses the bottom margin, which lifts the child off the
// sibling, and the left one, which moves it right, while PARENT_CENTER uses none.
constexpr std::array<MarginUse, 22> kMarginUse = {{
    {true, false, true, false},   // NONE
    {true, false, true, false},   // PARENT_TOP_LEFT
    {false, false, true, false},  // PARENT_TOP_CENTER
    {false, true, true, false},   // PARENT_TOP_RIGHT
    {true, false, false, false},  // PARENT_LEFT_CENTER
    {false, false, false, false}, // PARENT_CENTER
    {false, true, false, false},  // PARENT_RIGHT_CENTER
    {true, false, false, true},   // PARENT_BOTTOM_LEFT
    {false, false, false, true},  // PARENT_BOTTOM_CENTER
    {false, true, false, true},   // PARENT_BOTTOM_RIGHT
    {true, false, false, true},   // ABOVE_LEFT
    {false, false, false, true},  // ABOVE_CENTER
    {false, true, false, true},   // ABOVE_RIGHT
    {false, true, true, false},   // LEFT_OF_TOP
    {false, true, false, false},  // LEFT_OF_CENTER
    {false, true, false, true},   // LEFT_OF_BOTTOM
    {true, false, true, false},   // RIGHT_OF_TOP
    {true, false, false, false},  // RIGHT_OF_CENTER
    {true, false, false, true},   // RIGHT_OF_BOTTOM
    {true, false, true, false},   // BELOW_LEFT
    {false, false, true, false},  // BELOW_CENTER
    {false, true, true, false},   // BELOW_RIGHT
}};

} // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    return autoreleased(new (std::nothrow) LinearVerticalLayoutManager);
}

// Works downwards from the layout's top edge. In a height of 200, a child 50 high with anchor y
// 0.5, top margin 10 and bottom margin 5 lands at y 200 - 25 - 10 = 165, and the next child starts
// from 165 - 25 - 5 = 135.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float topBoundary = layoutSize.height;
    for (Node* child : elements) {
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter) {
            // A skipped child keeps its position and takes no space in the column.
            continue;
        }
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        // A position refers to the anchor, so a left edge at 0 means x = anchor.x * width. In a
        // width of 300, a child 100 wide with anchor x 0.5 gets 50 here and 300 - 50 = 250 for
        // RIGHT.
        float x = anchor.x * size.width;
        switch (parameter->getGravity()) {
        case Gravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case Gravity::CENTER_HORIZONTAL:
            x = layoutSize.width * 0.5f - size.width * (0.5f - anchor.x);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        const float y = topBoundary - (1.0f - anchor.y) * size.height - margin.top;
        child->setPosition(Vec2(x, y));
        topBoundary =
            child->getPosition().y - child->getAnchorPoint().y * child->getBoundingBox().size.height - margin.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    return autoreleased(new (std::nothrow) LinearHorizontalLayoutManager);
}

// Mirrors the column with a boundary that moves right: a first child 40 wide with anchor x 0.5,
// left margin 10 and right margin 5 lands at x 30, covers 10 to 50, and the next starts from 55.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* child : elements) {
        LinearLayoutParameter* parameter = linearParameterOf(child);
        if (!parameter) {
            continue;
        }
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        float y = layoutSize.height - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity()) {
        case Gravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case Gravity::CENTER_VERTICAL:
            y = layoutSize.height * 0.5f - size.height * (0.5f - anchor.y);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        const float x = leftBoundary + anchor.x * size.width + margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // The right margin keeps the next child away, as the bottom margin
        // does in a column.
        const Rect box = child->getBoundingBox();
        leftBoundary = box.origin.x + box.size.width + margin.right;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create()
{
    return autoreleased(new (std::nothrow) RelativeLayoutManager);
}

// A child waits until the sibling it is aligned to has been placed, so the list is walked as many
// times as it has entries. With C set against B, B against A and the order C, B, A, the passes
// place A, then B, then C. Children that depend on each other in a circle are not placed and keep
// their old position.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    _widgetChildrenCount = 0;
    for (Node* child : layout->getLayoutElements()) {
        if (RelativeLayoutParameter* parameter = relativeParameterOf(child)) {
            // A mark left from an earlier run would make the passes below skip this child.
            parameter->setPlaced(false);
            _widgetChildren.pushBack(child);
            ++_widgetChildrenCount;
        }
    }
    for (int64_t pass = 0; pass < _widgetChildrenCount; ++pass) {
        for (Node* child : _widgetChildren) {
            RelativeLayoutParameter* parameter = relativeParameterOf(child);
            if (!parameter || parameter->isPlaced()) {
                continue;
            }
            _widget = child;
            if (!calculateFinalPositionWithRelativeWidget(layout)) {
                continue;
            }
            calculateFinalPositionWithRelativeAlign();
            child->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPlaced(true);
        }
    }
    // The list is filled by appending, so it has to be empty before the next run.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

// The first collected child with the wanted name wins. Its parameter is also left in
// _relativeWidgetLP; when nothing is found that member keeps its previous value, so the returned
// node must be tested first. The widget passed in must have a relative parameter.
Node* RelativeLayoutManager::getRelativeWidget(Node* widget)
{
    const std::string& name = relativeParameterOf(widget)->getRelativeToWidgetName();
    if (name.empty()) {
        return nullptr;
    }
    for (Node* sibling : _widgetChildren) {
        RelativeLayoutParameter* parameter = relativeParameterOf(sibling);
        if (parameter && parameter->getRelativeName() == name) {
            _relativeWidgetLP = parameter;
            return sibling;
        }
    }
    return nullptr;
}

// Returns false only when the sibling is not placed yet and the child must wait for a later pass.
// The result goes to _finalPositionX and _finalPositionY, without the child's margins.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout)
{
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    const Vec2 a = _widget->getAnchorPoint();
    const Size size = _widget->getBoundingBox().size;
    const float w = size.width;
    const float h = size.height;
    Node* relative = getRelativeWidget(_widget);
    const auto align = static_cast<int32_t>(relativeParameterOf(_widget)->getAlign());
    const Size layoutSize = layout->getLayoutContentSize();
    const float lw = layoutSize.width;
    const float lh = layoutSize.height;

    if (align >= static_cast<int32_t>(Align::ABOVE_LEFT) && align <= static_cast<int32_t>(Align::BELOW_RIGHT)) {
        // With no sibling to align to, the child counts as done at (0, 0), to which its margins
        // are still added.
        if (!relative) {
            return true;
        }
        if (!_relativeWidgetLP->isPlaced()) {
            return false;
        }
    }
    Rect box;
    if (relative) {
        box = relative->getBoundingBox();
    }
    // Edges of the sibling, y upwards: a box at (50, 40) of 100 by 20 has its right edge at 150
    // and its top at 60. The sibling's own margins are already in its position.
    const float rl = box.origin.x;
    const float rb = box.origin.y;
    const float rr = rl + box.size.width;
    const float rt = rb + box.size.height;
    const float rw = box.size.width;
    const float rh = box.size.height;

    float& x = _finalPositionX;
    float& y = _finalPositionY;
    switch (static_cast<Align>(align)) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        x = a.x * w;
        y = lh - (1.0f - a.y) * h;
        break;
    case Align::PARENT_TOP_CENTER:
        x = lw * 0.5f - w * (0.5f - a.x);
        y = lh - (1.0f - a.y) * h;
        break;
    case Align::PARENT_TOP_RIGHT:
        x = lw - (1.0f - a.x) * w;
        y = lh - (1.0f - a.y) * h;
        break;
    case Align::PARENT_LEFT_CENTER:
        x = a.x * w;
        y = lh * 0.5f - (0.5f - a.y) * h;
        break;
    case Align::PARENT_CENTER:
        x = lw * 0.5f - (0.5f - a.x) * w;
        y = lh * 0.5f - (0.5f - a.y) * h;
        break;
    case Align::PARENT_RIGHT_CENTER:
        x = lw - (1.0f - a.x) * w;
        y = lh * 0.5f - (0.5f - a.y) * h;
        break;
    case Align::PARENT_BOTTOM_LEFT:
        x = a.x * w;
        y = a.y * h;
        break;
    case Align::PARENT_BOTTOM_CENTER:
        x = lw * 0.5f - (0.5f - a.x) * w;
        y = a.y * h;
        break;
    case Align::PARENT_BOTTOM_RIGHT:
        x = lw - (1.0f - a.x) * w;
        y = a.y * h;
        break;
    case Align::ABOVE_LEFT:
        x = rl + a.x * w;
        y = rt + a.y * h;
        break;
    // With the sibling's left edge at 50, its width 100 and a child 40 wide with anchor x 0, x is
    // 50 + 50 + 0 - 20 = 80, so both centres meet at 100.
    case Align::ABOVE_CENTER:
        x = rl + rw * 0.5f + a.x * w - w * 0.5f;
        y = rt + a.y * h;
        break;
    case Align::ABOVE_RIGHT:
        x = rr - (1.0f - a.x) * w;
        y = rt + a.y * h;
        break;
    // The child's right edge touches the sibling's left: an edge at 50 and a child 40 wide with
    // anchor x 0.5 give x 30.
    case Align::LEFT_OF_TOP:
        x = rl - (1.0f - a.x) * w;
        y = rt - (1.0f - a.y) * h;
        break;
    case Align::LEFT_OF_CENTER:
        x = rl - (1.0f - a.x) * w;
        y = rb + rh * 0.5f + a.y * h - h * 0.5f;
        break;
    case Align::LEFT_OF_BOTTOM:
        x = rl - (1.0f - a.x) * w;
        y = rb + a.y * h;
        break;
    case Align::RIGHT_OF_TOP:
        x = rr + a.x * w;
        y = rt - (1.0f - a.y) * h;
        break;
    case Align::RIGHT_OF_CENTER:
        x = rr + a.x * w;
        y = rb + rh * 0.5f + a.y * h - h * 0.5f;
        break;
    case Align::RIGHT_OF_BOTTOM:
        x = rr + a.x * w;
        y = rb + a.y * h;
        break;
    case Align::BELOW_LEFT:
        x = rl + a.x * w;
        y = rb - (1.0f - a.y) * h;
        break;
    case Align::BELOW_CENTER:
        x = rl + rw * 0.5f + a.x * w - w * 0.5f;
        y = rb - (1.0f - a.y) * h;
        break;
    case Align::BELOW_RIGHT:
        x = rr - (1.0f - a.x) * w;
        y = rb - (1.0f - a.y) * h;
        break;
    }
    return true;
}

// Has to run after calculateFinalPositionWithRelativeWidget, as it adds to the position left
// there.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign()
{
    RelativeLayoutParameter* parameter = relativeParameterOf(_widget);
    // A negative value turns into a huge one in this cast, so the single bound below covers both
    // ends.
    const auto align = static_cast<std::size_t>(parameter->getAlign());
    if (align >= kMarginUse.size()) {
        return;
    }
    const MarginUse& use = kMarginUse[align];
    const Margin& margin = parameter->getMargin();
    if (use.left) {
        _finalPositionX += margin.left;
    }
    if (use.right) {
        _finalPositionX -= margin.right;
    }
    if (use.top) {
        _finalPositionY -= margin.top;
    }
    if (use.bottom) {
        _finalPositionY += margin.bottom;
    }
}

} // namespace kite::ui
