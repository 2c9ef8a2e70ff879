// Colour and opacity of a node and their cascade from parents to children.
#include "2d/Node.h"

#include "base/Director.h"

namespace kite {

namespace {

const Color3B kWhite{255, 255, 255};

} // namespace

// A parent channel of 255 leaves the value as it is; anything less scales it down and the cast
// drops the fraction. For real 200 under parent 128 the result is 100.39, stored as 100.
uint8_t Node::cascadeChannel(uint8_t real, uint8_t parent)
{
    return static_cast<uint8_t>(static_cast<double>(real) * parent / 255.0);
}

Color3B Node::cascadeColor(const Color3B& real, const Color3B& parent)
{
    return Color3B(cascadeChannel(real.r, parent.r), cascadeChannel(real.g, parent.g),
                   cascadeChannel(real.b, parent.b));
}

void Node::setOpacity(uint8_t opacity)
{
    // Faded out or in, the node is part of the frame on one side.
    if (opacity != _realOpacity && isShownOnStage()) {
        markDrawingChanged();
    }
    // The change test above needs the old _realOpacity, so the assignment comes after it.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateCascadeOpacity()
{
    const bool fromParent = _parent && _parent->isCascadeOpacityEnabled();
    // 255 is the neutral factor, used without a parent or when the parent does not cascade.
    updateDisplayedOpacity(fromParent ? _parent->getDisplayedOpacity() : 255);
}

// Children receive the displayed value rather than the real one, so the factors multiply down the
// tree: 128 under 128 shows as 64, and a further 128 below that as 32. The descent stops at a node
// that does not cascade.
void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = cascadeChannel(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        child->updateDisplayedOpacity(255);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (_cascadeOpacityEnabled == enabled) {
        return;
    }
    markFrameChanged();
    // The flag changes before the update, because updateDisplayedOpacity reads it to decide
    // whether to go down to the children.
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::setColor(const Color3B& color)
{
    if (color != _realColor) {
        markFrameChanged();
    }
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateCascadeColor()
{
    const bool fromParent = _parent && _parent->isCascadeColorEnabled();
    updateDisplayedColor(fromParent ? _parent->getDisplayedColor() : kWhite);
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor = cascadeColor(_realColor, parentColor);
    // Runs once the displayed colour is stored, so an override sees the new value.
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::disableCascadeColor()
{
    for (Node* child : _children) {
        child->updateDisplayedColor(kWhite);
    }
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (_cascadeColorEnabled == enabled) {
        return;
    }
    markFrameChanged();
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

} // namespace kite
