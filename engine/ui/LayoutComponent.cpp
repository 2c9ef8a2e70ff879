/*
 * Ties a node's position and size to its parent's content size, separately on each axis, by edge
 * margins, by fractions of the parent or by stretching. The setters change the owner and record
 * the resulting fractions and margins; refreshLayout goes the other way and recomputes the owner
 * from those records after the parent has changed. It then does the same for the owner's children
 * that carry this component, so one call runs down the tree. The component must be attached to a
 * node before the position and size methods are used, and without a parent nothing can be derived,
 * so those setters just pass plain values through or store them.
 */
#include "ui/LayoutComponent.h"

#include "2d/Node.h"
#include "ui/PageView.h"
#include "ui/WidgetUtils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>

namespace kite::ui {

// The name is the key by which bindLayoutComponent and refreshChildrenOf find the component on a
// node.
LayoutComponent::LayoutComponent()
{
    setName(NAME);
}

// Returns an autoreleased object, or null when allocation or init fails; a caller that keeps it
// must retain it or add it to a node.
LayoutComponent* LayoutComponent::create()
{
    auto* component = new (std::nothrow) LayoutComponent;
    if (!component) {
        return nullptr;
    }
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

// Can be called repeatedly: a node that already has the component gets the same one back. The
// result is null if a new one could not be created.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node)
{
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(NAME))) {
        return existing;
    }
    LayoutComponent* component = create();
    if (component) {
        node->addComponent(component);
    }
    return component;
}

bool LayoutComponent::init()
{
    return Component::init();
}

// Null both for a component without an owner and for an owner without a parent; callers treat the
// two alike.
Node* LayoutComponent::parentOfOwner() const
{
    Node* owner = getOwner();
    return owner ? owner->getParent() : nullptr;
}

// An edge and a percent position are two rules for the same coordinate, so choosing an edge turns
// the percent rule off. NONE leaves the percent flag as it was.
void LayoutComponent::setHorizontalEdge(HorizontalEdge edge)
{
    _horizontalEdge = edge;
    if (edge != HorizontalEdge::NONE) {
        _usingPositionPercentX = false;
    }
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge)
{
    _verticalEdge = edge;
    if (edge != VerticalEdge::NONE) {
        _usingPositionPercentY = false;
    }
}

// The counterpart of setHorizontalEdge: enabling drops the edge, and disabling does not bring it
// back.
void LayoutComponent::setPositionPercentXEnabled(bool enabled)
{
    _usingPositionPercentX = enabled;
    if (enabled) {
        _horizontalEdge = HorizontalEdge::NONE;
    }
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled)
{
    _usingPositionPercentY = enabled;
    if (enabled) {
        _verticalEdge = VerticalEdge::NONE;
    }
}

// Percent width and stretch width exclude each other; enabling one clears the other, and disabling
// has no effect on the other.
void LayoutComponent::setPercentWidthEnabled(bool enabled)
{
    _usingPercentWidth = enabled;
    if (enabled) {
        _usingStretchWidth = false;
    }
}

void LayoutComponent::setPercentHeightEnabled(bool enabled)
{
    _usingPercentHeight = enabled;
    if (enabled) {
        _usingStretchHeight = false;
    }
}

void LayoutComponent::setStretchWidthEnabled(bool enabled)
{
    _usingStretchWidth = enabled;
    if (enabled) {
        _usingPercentWidth = false;
    }
}

void LayoutComponent::setStretchHeightEnabled(bool enabled)
{
    _usingStretchHeight = enabled;
    if (enabled) {
        _usingPercentHeight = false;
    }
}

void LayoutComponent::setPercentContentSizeEnabled(bool enabled)
{
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

// Records the gaps between the owner's box and the parent's sides. With a parent 400 wide and an
// owner 100 wide, anchor 0.5, at x 120, the left margin is 120 - 50 = 70 and the right one 400 -
// 170 = 230.
void LayoutComponent::refreshHorizontalMargin()
{
    Node* parent = parentOfOwner();
    if (!parent) {
        return;
    }
    Node* owner = getOwner();
    const Vec2& position = owner->getPosition();
    const Vec2& anchor = owner->getAnchorPoint();
    const Size& size = owner->getContentSize();
    _leftMargin = position.x - anchor.x * size.width;
    _rightMargin = parent->getContentSize().width - (position.x + (1.0f - anchor.x) * size.width);
}

// The bottom margin is measured from y = 0 upwards: in a parent 300 high, an owner 40 high with
// anchor 0 at y 10 has 10 below and 250 above.
void LayoutComponent::refreshVerticalMargin()
{
    Node* parent = parentOfOwner();
    if (!parent) {
        return;
    }
    Node* owner = getOwner();
    const Vec2& position = owner->getPosition();
    const Vec2& anchor = owner->getAnchorPoint();
    const Size& size = owner->getContentSize();
    _bottomMargin = position.y - anchor.y * size.height;
    _topMargin = parent->getContentSize().height - (position.y + (1.0f - anchor.y) * size.height);
}

const Vec2& LayoutComponent::getPosition() const
{
    return getOwner()->getPosition();
}

// Records the fractions even when no percent rule is on, so that one enabled later starts from the
// current place: x 120 in a parent 400 wide gives 0.3.
void LayoutComponent::setPosition(const Vec2& position)
{
    Node* owner = getOwner();
    Node* parent = parentOfOwner();
    if (!parent) {
        owner->setPosition(position);
        return;
    }
    Vec2 p = position;
    const Size& parentSize = parent->getContentSize();
    if (parentSize.width != 0.0f) {
        _positionPercentX = p.x / parentSize.width;
    } else {
        // A parent of zero width allows no division. The fraction becomes 0, and where the
        // fraction decides the position, x goes to 0 to agree with it.
        _positionPercentX = 0.0f;
        if (_usingPositionPercentX || _horizontalEdge == HorizontalEdge::CENTER) {
            p.x = 0.0f;
        }
    }
    if (parentSize.height != 0.0f) {
        _positionPercentY = p.y / parentSize.height;
    } else {
        _positionPercentY = 0.0f;
        if (_usingPositionPercentY || _verticalEdge == VerticalEdge::CENTER) {
            p.y = 0.0f;
        }
    }
    owner->setPosition(p);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

const Vec2& LayoutComponent::getAnchorPosition() const
{
    return getOwner()->getAnchorPoint();
}

// Moves the anchor without moving the box. For an unscaled node 100 wide at x 200, going from
// anchor 0 to 0.5 shifts the box's left side from 200 to 150; the difference of 50 is added, and
// at x 250 the box starts at 200 again. Passing through setPosition also renews the fractions and
// margins.
void LayoutComponent::setAnchorPosition(const Vec2& anchor)
{
    Node* owner = getOwner();
    const Rect oldBox = owner->getBoundingBox();
    owner->setAnchorPoint(anchor);
    const Rect newBox = owner->getBoundingBox();
    setPosition(owner->getPosition() + (oldBox.origin - newBox.origin));
}

void LayoutComponent::setPositionPercentX(float percent)
{
    // A NaN or infinity would be stored and spoil each later refresh, so it is dropped and the old
    // fraction stays.
    if (!std::isfinite(percent)) {
        return;
    }
    _positionPercentX = percent;
    Node* parent = parentOfOwner();
    // Otherwise the fraction is just stored. A centre edge counts too, because it positions the
    // owner by the same fraction.
    if ((_usingPositionPercentX || _horizontalEdge == HorizontalEdge::CENTER) && parent) {
        getOwner()->setPositionX(parent->getContentSize().width * percent);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPositionPercentY(float percent)
{
    if (!std::isfinite(percent)) {
        return;
    }
    _positionPercentY = percent;
    Node* parent = parentOfOwner();
    if ((_usingPositionPercentY || _verticalEdge == VerticalEdge::CENTER) && parent) {
        getOwner()->setPositionY(parent->getContentSize().height * percent);
        refreshVerticalMargin();
    }
}

const Size& LayoutComponent::getSize() const
{
    return getOwner()->getContentSize();
}

void LayoutComponent::setSize(const Size& size)
{
    Node* owner = getOwner();
    Node* parent = parentOfOwner();
    if (!parent) {
        owner->setContentSize(size);
        return;
    }
    Size s = size;
    const Size& parentSize = parent->getContentSize();
    if (parentSize.width != 0.0f) {
        _percentWidth = s.width / parentSize.width;
    } else {
        _percentWidth = 0.0f;
        // Width follows the fraction under these rules, so it becomes 0 with it. A stretched owner
        // with a centre edge is left out because its width comes from the margins.
        if (_usingPercentWidth || (_horizontalEdge != HorizontalEdge::CENTER && _usingStretchWidth)) {
            s.width = 0.0f;
        }
    }
    if (parentSize.height != 0.0f) {
        _percentHeight = s.height / parentSize.height;
    } else {
        _percentHeight = 0.0f;
        if (_usingPercentHeight || (_verticalEdge != VerticalEdge::CENTER && _usingStretchHeight)) {
            s.height = 0.0f;
        }
    }
    owner->setContentSize(s);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

float LayoutComponent::getSizeWidth() const
{
    return getOwner()->getContentSize().width;
}

// Changes one axis: the height fraction and the vertical margins stay as recorded.
void LayoutComponent::setSizeWidth(float width)
{
    Node* owner = getOwner();
    Size s = owner->getContentSize();
    s.width = width;
    if (Node* parent = parentOfOwner()) {
        const float parentWidth = parent->getContentSize().width;
        if (parentWidth != 0.0f) {
            _percentWidth = width / parentWidth;
        } else {
            _percentWidth = 0.0f;
            if (_usingPercentWidth) {
                s.width = 0.0f;
            }
        }
        owner->setContentSize(s);
        refreshHorizontalMargin();
    } else {
        owner->setContentSize(s);
    }
}

float LayoutComponent::getSizeHeight() const
{
    return getOwner()->getContentSize().height;
}

void LayoutComponent::setSizeHeight(float height)
{
    Node* owner = getOwner();
    Size s = owner->getContentSize();
    s.height = height;
    if (Node* parent = parentOfOwner()) {
        const float parentHeight = parent->getContentSize().height;
        if (parentHeight != 0.0f) {
            _percentHeight = height / parentHeight;
        } else {
            _percentHeight = 0.0f;
            if (_usingPercentHeight) {
                s.height = 0.0f;
            }
        }
        owner->setContentSize(s);
        refreshVerticalMargin();
    } else {
        owner->setContentSize(s);
    }
}

// The fraction is not clamped, so 1.5 makes the owner half as wide again as its parent. With
// percent width off or no parent it is only stored.
void LayoutComponent::setPercentWidth(float percent)
{
    if (!std::isfinite(percent)) {
        return;
    }
    _percentWidth = percent;
    Node* parent = parentOfOwner();
    if (_usingPercentWidth && parent) {
        Node* owner = getOwner();
        Size s = owner->getContentSize();
        s.width = parent->getContentSize().width * percent;
        owner->setContentSize(s);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent)
{
    if (!std::isfinite(percent)) {
        return;
    }
    _percentHeight = percent;
    Node* parent = parentOfOwner();
    if (_usingPercentHeight && parent) {
        Node* owner = getOwner();
        Size s = owner->getContentSize();
        s.height = parent->getContentSize().height * percent;
        owner->setContentSize(s);
        refreshVerticalMargin();
    }
}

// Each part is checked by itself, so a NaN in x does not keep y from being applied.
void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

namespace {

// One axis of refreshLayout, in the owner's terms along that axis: the
// near edge is left or bottom, the far edge right or top.
struct Axis {
    // refreshLayout casts either edge enum straight to this number, so the enumerators' values
    // have to match the meanings given here.
    int edge; // 0 none, 1 near, 2 far, 3 centre
    float parent;
    float anchor;
    float nearMargin;
    float farMargin;
    bool usingPositionPercent;
    float positionPercent;
    bool usingPercentSize;
    float percentSize;
    bool stretch;
};

// position and extent come in with the owner's current values, and whatever no rule covers leaves
// unchanged. The extent is settled before the position, which depends on it through the anchor.
// percentOnly disables edges and stretching and leaves just the plain percent rules.
void refreshAxis(const Axis& a, bool percentOnly, float& position, float& extent)
{
    switch (a.edge) {
    case 0:
        if (a.stretch && !percentOnly) {
            // In a parent of 500 with size fraction 0.5, near margin 20 and anchor 0.5, the extent
            // is 250 and the position 20 + 125 = 145.
            extent = a.parent * a.percentSize;
            position = a.nearMargin + a.anchor * extent;
        } else {
            if (a.usingPositionPercent) {
                position = a.parent * a.positionPercent;
            }
            if (a.usingPercentSize) {
                extent = a.parent * a.percentSize;
            }
        }
        break;
    case 1:
    case 2:
        if (percentOnly) {
            break;
        }
        if (a.usingPercentSize || a.stretch) {
            extent = a.parent * a.percentSize;
        }
        // Keeps the margin to the chosen edge. With extent 100, anchor 0.5, near margin 70 and far
        // margin 230, both forms give 120 in a parent of 400; if it grows to 600, near stays at
        // 120 and far moves to 320.
        position =
            a.edge == 1 ? a.nearMargin + a.anchor * extent : a.parent - (a.farMargin + (1.0f - a.anchor) * extent);
        break;
    case 3:
        if (percentOnly) {
            break;
        }
        if (a.stretch) {
            // Both margins stay fixed and the extent takes the rest: 600 - 70 - 230 = 300. In a
            // parent of 200 the rest would be -100, so it stops at 0.
            extent = std::max(0.0f, a.parent - a.nearMargin - a.farMargin);
            position = a.nearMargin + a.anchor * extent;
        } else {
            if (a.usingPercentSize) {
                extent = a.parent * a.percentSize;
            }
            // The centre edge keeps the recorded fraction, not the exact middle: an owner at 0.3
            // of its parent stays at 0.3.
            position = a.parent * a.positionPercent;
        }
        break;
    default:
        break;
    }
}

} // namespace

// Writes to the owner directly and not through this class's setters, so the recorded margins and
// fractions are left alone. An owner squeezed to zero by a small parent therefore regains its size
// when the parent grows. An inactive component also stops the refresh from reaching its subtree.
void LayoutComponent::refreshLayout()
{
    Node* parent = parentOfOwner();
    if (!_actived || !parent) {
        return;
    }
    Node* owner = getOwner();
    const Size& parentSize = parent->getContentSize();
    const Vec2& anchor = owner->getAnchorPoint();
    Vec2 position = owner->getPosition();
    Size size = owner->getContentSize();

    refreshAxis({static_cast<int>(_horizontalEdge), parentSize.width, anchor.x, _leftMargin, _rightMargin,
                 _usingPositionPercentX, _positionPercentX, _usingPercentWidth, _percentWidth, _usingStretchWidth},
                _usingPercentOnly, position.x, size.width);
    refreshAxis({static_cast<int>(_verticalEdge), parentSize.height, anchor.y, _bottomMargin, _topMargin,
                 _usingPositionPercentY, _positionPercentY, _usingPercentHeight, _percentHeight, _usingStretchHeight},
                _usingPercentOnly, position.y, size.height);

    owner->setPosition(position);
    // Must precede the children's refresh, which reads this size as the parent size.
    owner->setContentSize(size);
    refreshOwnerChildren();
}

void LayoutComponent::refreshOwnerChildren()
{
    Node* owner = getOwner();
    // Exactly a page view, not a subclass: its pages are laid out first and
    // their own children refreshed page by page.
    if (typeid(*owner) == typeid(PageView)) {
        auto* pageView = static_cast<PageView*>(owner);
        // The pages need their final sizes before their children derive anything from them.
        pageView->forceDoLayout();
        for (Widget* page : pageView->getItems()) {
            refreshChildrenOf(page);
        }
        return;
    }
    refreshChildrenOf(owner);
}

// Children without this component are skipped together with their subtrees, since the recursion
// continues through refreshLayout. The global switch is tested here, so turning it off ends the
// descent but does not undo what the caller has already set on its owner.
void LayoutComponent::refreshChildrenOf(Node* root)
{
    if (!root || !WidgetUtils::isLayoutSystemActive()) {
        return;
    }
    for (Node* child : root->getChildren()) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(NAME));
        if (component && child->getParent()) {
            component->refreshLayout();
        }
    }
}

} // namespace kite::ui
