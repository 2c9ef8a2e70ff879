/*
 * Builds, restyles, flips, draws and clones the base control, and holds its touch listener. init
 * draws the first look and sizes the widget, setTouchEnabled routes touches into the onTouch
 * methods, and enabling, brightness and highlight lead to the look hooks that subclasses draw.
 * onEnter resolves size and position against the parent, and visit lets the subclass adapt its
 * renderers before drawing. The focused widget and the navigation controller are static, so the
 * whole program shares one of each.
 */
#include "ui/Widget.h"

#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/ObjectFactory.h"
#include "base/RefHolding.h"
#include "ui/FocusNavigationController.h"

namespace kite::ui {

// Points at the widget last given focus, without retaining it. setFocused(false) leaves it in
// place; the destructor clears it, so it does not dangle once that widget is gone.
Widget* Widget::currentFocusedWidget = nullptr;
Widget::FocusNavigationController* Widget::focusNavigationController = nullptr;

namespace {

const ObjectFactory::TypeEntry widgetType("Widget", &Widget::createInstance);

} // namespace

Widget::Widget() = default;

Widget::~Widget()
{
    // The listener's lambdas capture this, so it has to leave the dispatcher before the widget is
    // gone. Inside the destructor the call reaches Widget's own version, not a subclass override.
    setTouchEnabled(false);
    if (currentFocusedWidget == this) {
        // Navigation ends with the focused widget and has to be enabled again for another one.
        delete focusNavigationController;
        focusNavigationController = nullptr;
        currentFocusedWidget = nullptr;
    }
}

Widget* Widget::create()
{
    return createNode<Widget>();
}

Ref* Widget::createInstance()
{
    return create();
}

bool Widget::init()
{
    if (!ProtectedNode::init()) {
        return false;
    }
    // Renderers come first, because setBright draws the normal look and ignoreContentAdaptWithSize
    // asks for the renderer's size.
    initRenderer();
    setBright(true);
    onFocusChanged = [this](Widget* losing, Widget* getting) { onFocusChange(losing, getting); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

void Widget::showBrightLook()
{
    if (!_bright) {
        showDisabledLook();
    } else if (_brightStyle == BrightStyle::NORMAL) {
        showNormalLook();
    } else if (_brightStyle == BrightStyle::HIGHLIGHT) {
        showPressedLook();
    }
}

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (_bright) {
        // Resetting to NONE makes the next call see a change, as setBrightStyle returns early on
        // an equal style. A widget dimmed while NORMAL would otherwise keep its disabled look.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        showDisabledLook();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    showBrightLook();
}

void Widget::setHighlighted(bool highlighted)
{
    if (highlighted == _highlight) {
        return;
    }
    // Recorded for a dimmed widget as well, since onTouchEnded reads it to choose between release
    // and cancel.
    _highlight = highlighted;
    if (!_bright) {
        showDisabledLook();
        return;
    }
    setBrightStyle(highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
}

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        if (!listener) {
            // Undone so that a later call does not return early and can try again.
            _touchEnabled = false;
            return;
        }
        assignRetained(_touchListener, listener);
        // Each enabling starts with swallowing on, whatever setSwallowTouches chose for an earlier
        // listener; without a listener that method has no effect.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (EventDispatcher* dispatcher = getEventDispatcher()) {
            dispatcher->addEventListenerForNode(listener, this);
        }
    } else if (_touchListener) {
        if (EventDispatcher* dispatcher = getEventDispatcher()) {
            dispatcher->removeEventListener(_touchListener);
        }
        releaseAndClear(_touchListener);
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    if (_touchListener) {
        _touchListener->setSwallowTouches(swallow);
    }
}

bool Widget::isSwallowTouches() const
{
    return _touchListener && _touchListener->isSwallowTouches();
}

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter) {
        return;
    }
    const int kind = static_cast<int>(parameter->getLayoutType());
    // Map::insert retains before releasing the old value, so storing the
    // parameter already held under its kind is safe.
    _layoutParameterDictionary.insert(kind, parameter);
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

void Widget::setFlippedX(bool flippedX)
{
    // Read before the flag changes, so the sign is undone by the old rule and applied by the new
    // one. With a scale of 2, flipping stores -2 while getScaleX still answers 2; reading after
    // the change would give -2 and store 2, leaving nothing flipped.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX)
{
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

void Widget::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScaleX() const
{
    const float stored = ProtectedNode::getScaleX();
    return _flippedX ? -stored : stored;
}

float Widget::getScaleY() const
{
    const float stored = ProtectedNode::getScaleY();
    return _flippedY ? -stored : stored;
}

void Widget::refreshDisplayedColors()
{
    setColor(getColor());
    setOpacity(getOpacity());
}

void Widget::onEnter()
{
    // Percentages set before the widget was running were only stored; in percent mode they become
    // points here. A layout component keeps its own, so this step is skipped for it.
    if (!_usingLayoutComponent) {
        updateSizeAndPosition();
    }
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible()) {
        return;
    }
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

Widget* Widget::createCloneInstance()
{
    return create();
}

Widget* Widget::clone()
{
    Widget* copy = createCloneInstance();
    if (!copy) {
        return nullptr;
    }
    // Properties go first, so the children join a widget that already has its size and are not
    // laid out again when that size is copied.
    copy->copyProperties(this);
    copy->cloneChildWidgets(this);
    return copy;
}

void Widget::cloneChildWidgets(Widget* model)
{
    for (Node* child : model->getChildren()) {
        // Plain nodes below the model are not cloned, nor are the widgets under them.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) {
                addChild(copy);
            }
        }
    }
}

void Widget::copyProperties(Widget* model)
{
    if (!model || model == this) {
        return;
    }
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // setEnabled also sets the brightness, so the model's own value has to follow: an enabled but
    // dimmed model would otherwise yield a bright copy.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->getContentSize());
    // setContentSize writes its argument into _customSize, so the model's value is put back
    // afterwards.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters answer without the flip sign, and setFlippedX and setFlippedY add it below: a
    // model storing -2 passes 2 here and the copy ends at -2 again.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    copyClassProperties(model);
    for (const auto& entry : model->_layoutParameterDictionary) {
        // Cloned so that the two widgets do not share one parameter object. Each call also moves
        // the current kind.
        setLayoutParameter(entry.second->clone());
    }
    // The map keeps no order, so the kind that was current in the model is
    // made current again rather than whichever kind came last.
    if (model->getLayoutParameter()) {
        _layoutParameterType = model->_layoutParameterType;
    }
}

} // namespace kite::ui
