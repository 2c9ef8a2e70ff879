/*
 * Keeps the content size, the requested size in _customSize and the fraction of the parent in
 * _sizePercent in step, and pairs the position with its fraction likewise. In absolute mode the
 * fractions are derived from points, in percent mode the points from fractions. setContentSize
 * ends in onSizeChanged, which calls updateSizeAndPosition on the child widgets, so a change runs
 * down the tree until a size stays the same. With the layout component on, percentages are handed
 * to it instead.
 */
#include "ui/Widget.h"

#include "ui/LayoutComponent.h"

namespace kite::ui {

namespace {

// numerator / denominator on each axis, 0 where the denominator is not
// positive (a parent without size gives no meaningful fraction).
Vec2 fractionOf(float x, float y, const Size& whole)
{
    return Vec2(whole.width > 0.0f ? x / whole.width : 0.0f, whole.height > 0.0f ? y / whole.height : 0.0f);
}

} // namespace

Size Widget::parentContentSize() const
{
    const Node* parent = const_cast<Widget*>(this)->getParent();
    return parent ? parent->getContentSize() : Size::ZERO;
}

void Widget::setContentSize(const Size& contentSize)
{
    // An equal size stops here: _customSize stays as it was and the children are not laid out,
    // which also ends the recursion through onSizeChanged.
    if (contentSize.equals(getContentSize())) {
        return;
    }
    ProtectedNode::setContentSize(contentSize);
    // Keeps the requested size even when the renderer's replaces it below: a request of 100 x 50
    // with a 40 x 20 renderer leaves _customSize at 100 x 50 and the content at 40 x 20.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    if (!_usingLayoutComponent && _running) {
        _sizePercent = fractionOf(_customSize.width, _customSize.height, parentContentSize());
    }
    onSizeChanged();
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) {
        return;
    }
    // Set before the resize, as setContentSize reads it; a flag still on would put the renderer's
    // size over _customSize.
    _ignoreSize = ignore;
    setContentSize(ignore ? getVirtualRendererSize() : _customSize);
}

void Widget::adoptRendererSizeIfUnset(const Size& rendererSize)
{
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) {
        _customSize = rendererSize;
    }
}

void Widget::applyRendererSize(const Size& rendererSize)
{
    setContentSize(_unifySize || _ignoreSize ? rendererSize : _customSize);
}

void Widget::updateSizeAndPosition()
{
    updateSizeAndPosition(parentContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    if (_sizeType == SizeType::ABSOLUTE) {
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = fractionOf(_customSize.width, _customSize.height, parentSize);
    } else {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        // setContentSize may have stored the renderer's size or returned early, so the size
        // derived from the fraction is written again. With a 200 x 100 parent and (0.5, 0.25) it
        // is 100 x 25.
        _customSize = size;
    }
    Vec2 position = getPosition();
    if (_positionType == PositionType::ABSOLUTE) {
        // One axis without size voids both fractions, where fractionOf alone would zero just that
        // axis: with a 200 x 0 parent, (50, 10) gives (0, 0) rather than (0.25, 0).
        _positionPercent = parentSize.width <= 0.0f || parentSize.height <= 0.0f
                               ? Vec2()
                               : fractionOf(position.x, position.y, parentSize);
    } else {
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    }
    setPosition(position);
}

LayoutComponent* Widget::getOrCreateLayoutComponent()
{
    return LayoutComponent::bindLayoutComponent(this);
}

void Widget::setSizePercent(const Vec2& percent)
{
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPercentContentSizeEnabled(true);
            component->setPercentContentSize(percent);
            component->refreshLayout();
        }
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    // Before the widget runs, the size stays as it is and onEnter applies the fraction, provided
    // the type is PERCENT; with ABSOLUTE, onEnter derives the fraction anew from _customSize.
    if (_running) {
        const Size parent = parentContentSize();
        size = Size(parent.width * percent.x, parent.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    _customSize = size;
}

const Vec2& Widget::getSizePercent()
{
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            _sizePercent = component->getPercentContentSize();
        }
    }
    return _sizePercent;
}

void Widget::setSizeType(SizeType type)
{
    _sizeType = type;
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPercentContentSizeEnabled(type == SizeType::PERCENT);
        }
    }
}

void Widget::setPositionType(PositionType type)
{
    _positionType = type;
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPositionPercentXEnabled(type != PositionType::ABSOLUTE);
            component->setPositionPercentYEnabled(type != PositionType::ABSOLUTE);
        }
    }
}

void Widget::setPosition(const Vec2& position)
{
    // Only a running widget updates its fraction here, so one stored earlier survives setPosition
    // until onEnter uses it.
    if (!_usingLayoutComponent && _running) {
        if (Widget* parent = widgetParent()) {
            const Size& size = parent->getContentSize();
            _positionPercent =
                size.width <= 0.0f || size.height <= 0.0f ? Vec2() : fractionOf(position.x, position.y, size);
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setPositionPercentX(percent.x);
            component->setPositionPercentY(percent.y);
            component->refreshLayout();
        }
        return;
    }
    _positionPercent = percent;
    if (_running) {
        // Only a direct parent that is itself a widget counts; under a plain node the fraction is
        // stored and the position stays. Half of a 300 x 200 parent puts the widget at (150, 100).
        if (Widget* parent = widgetParent()) {
            const Size& size = parent->getContentSize();
            setPosition(Vec2(size.width * percent.x, size.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent()
{
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
        }
    }
    return _positionPercent;
}

void Widget::onSizeChanged()
{
    if (_usingLayoutComponent) {
        return;
    }
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            widget->updateSizeAndPosition(getContentSize());
        }
    }
}

Vec2 Widget::getWorldPosition() const
{
    // The anchor is a fraction of the size: at (0.5, 0.5) a 100 x 40 widget converts its local
    // point (50, 20).
    const Size& size = getContentSize();
    const Vec2& anchor = getAnchorPoint();
    return convertToWorldSpace(Vec2(anchor.x * size.width, anchor.y * size.height));
}

float Widget::getLeftBoundary() const
{
    return getBoundingBox().origin.x;
}

float Widget::getBottomBoundary() const
{
    return getBoundingBox().origin.y;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + getBoundingBox().size.width;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + getBoundingBox().size.height;
}

} // namespace kite::ui
