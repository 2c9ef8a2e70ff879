/*
 * Child changes, a new type or a new size raise _doLayoutDirty, and visit settles it through
 * doLayout before drawing. Drawing then goes through plain Widget::visit, or through a stencil or
 * scissor visit that queues the subtree in a render group between commands that switch clipping on
 * and off. The callbacks run when the renderer works through its queue and use this layout's
 * members, so the layout must still exist then. The stencil node is held by a retained pointer and
 * is not a child, so z-order, camera mask, enter and exit are passed on to it by hand.
 */
#include "ui/Layout.h"

#include "2d/Camera.h"
#include "2d/DrawNode.h"
#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "base/Director.h"
#include "base/ObjectFactory.h"
#include "base/RefHolding.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "ui/ClippingRect.h"
#include "ui/LayoutManager.h"
#include "ui/LayoutParameter.h"

#include <new>

namespace kite::ui {

namespace {

// A namespace-scope object: its constructor runs during static initialisation and pairs the name
// with the creator function.
const ObjectFactory::TypeEntry layoutType("Layout", &Layout::createInstance);

// The clipping stencil's fill: any opaque colour writes the stencil bit.
const Color4F kStencilColor(0.0f, 1.0f, 0.0f, 1.0f);

} // namespace

Layout::Layout() : _stencilStateManager(std::make_unique<StencilStateManager>()) {}

Layout::~Layout()
{
    // Balances the retain in setClippingEnabled; the stencil has no parent that would release it.
    releaseAndClear(_clippingStencil);
}

Layout* Layout::create()
{
    return createNode<Layout>();
}

Ref* Layout::createInstance()
{
    return create();
}

bool Layout::init()
{
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The default choice for focus entering the layout. The lambda captures this, so a copy
    // assigned to another layout would still search the children of this one.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

// The two short overloads fill in the child's own z-order and tag and end in the tag form below,
// which does the real work.
void Layout::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag)
{
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    child->setGlobalZOrder(getGlobalZOrder());
    Widget::addChild(child, localZOrder, tag);
    // Placement waits for the next doLayout, so adding ten children in a row costs one pass and
    // not ten.
    _doLayoutDirty = true;
}

// Repeats the steps of the tag form because it has to end in Widget's by-name overload.
void Layout::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    child->setGlobalZOrder(getGlobalZOrder());
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren()
{
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Checks the kind of parameter and not just its presence: the cast gives null both for a missing
// parameter and for one of another kind, and either case gets a fresh default. A child moved from
// a vertical to a relative layout is therefore given a RelativeLayoutParameter. An absolute layout
// leaves the child's parameter as it is.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child)
{
    LayoutParameter* parameter = child->getLayoutParameter();
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(parameter)) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(parameter)) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

// Overwrites the value of each child, including one set on the child itself, and nested layouts
// pass it further down. The stencil has to follow because the clipping commands are queued at this
// same z-order.
void Layout::setGlobalZOrder(float globalZOrder)
{
    Widget::setGlobalZOrder(globalZOrder);
    if (_clippingStencil) {
        _clippingStencil->setGlobalZOrder(globalZOrder);
    }
    for (Node* child : getChildren()) {
        child->setGlobalZOrder(globalZOrder);
    }
}

void Layout::setCameraMask(unsigned short mask, bool applyChildren)
{
    Widget::setCameraMask(mask, applyChildren);
    if (_clippingStencil) {
        _clippingStencil->setCameraMask(mask, applyChildren);
    }
}

// Children already present get parameters for the new type at once, while their positions change
// at the next doLayout.
void Layout::setLayoutType(Type type)
{
    _layoutType = type;
    for (Node* child : getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

void Layout::requestDoLayout()
{
    _doLayoutDirty = true;
}

void Layout::forceDoLayout()
{
    requestDoLayout();
    doLayout();
}

// The absolute type has no manager, and doLayout takes the null to mean that children stay where
// they were put.
LayoutManager* Layout::createLayoutManager()
{
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout()
{
    if (!_doLayoutDirty) {
        return;
    }
    // Sorting comes first so that the manager walks the children in their current z-order.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    // Cleared after the manager has run, so a request raised on this layout by the placement
    // itself is dropped too and does not cause another pass at the next visit.
    _doLayoutDirty = false;
}

// Brings everything derived from the content size up to date: the stencil polygon and the
// background renderers at once, the placement and the clip rectangle through their flags.
void Layout::onSizeChanged()
{
    Widget::onSizeChanged();
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    fitBackGroundImage();
    if (_colorRender) {
        _colorRender->setContentSize(getContentSize());
    }
    if (_gradientRender) {
        _gradientRender->setContentSize(getContentSize());
    }
}

void Layout::onEnter()
{
    Widget::onEnter();
    if (_clippingStencil) {
        _clippingStencil->onEnter();
    }
    // The layout may have come under another parent or transform while it was off stage, so
    // neither the old placement nor the old clip rectangle is relied on.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit()
{
    Widget::onExit();
    if (_clippingStencil) {
        _clippingStencil->onExit();
    }
}

// Clipping.

void Layout::setClippingEnabled(bool enabled)
{
    if (enabled == _clippingEnabled) {
        return;
    }
    _clippingEnabled = enabled;
    // Scissor clipping needs no node of its own; the flag alone selects it in visit.
    if (_clippingType != ClippingType::STENCIL) {
        return;
    }
    if (enabled) {
        _clippingStencil = DrawNode::create();
        _clippingStencil->setGlobalZOrder(getGlobalZOrder());
        // A stencil made while the layout is on stage has missed onEnter, so it is entered here;
        // otherwise Layout::onEnter does it later.
        if (_running) {
            _clippingStencil->onEnter();
        }
        // The node came from create without a parent to own it, so this reference keeps it alive
        // until clipping is turned off or the layout is destroyed.
        _clippingStencil->retain();
        setStencilClippingSize();
    } else {
        if (_running) {
            _clippingStencil->onExit();
        }
        releaseAndClear(_clippingStencil);
    }
}

// Turns clipping off under the old type and on again under the new one, so that the stencil node
// is released or created by the same code as in setClippingEnabled.
void Layout::setClippingType(ClippingType type)
{
    if (type == _clippingType) {
        return;
    }
    const bool clippingEnabled = isClippingEnabled();
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(clippingEnabled);
}

void Layout::setStencilClippingSize()
{
    if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || !_clippingStencil) {
        return;
    }
    const Size& size = getContentSize();
    // The four corners in local space, counter-clockwise from the origin; a 200 by 100 layout
    // gives (0,0), (200,0), (200,100), (0,100).
    const Vec2 rect[4] = {Vec2(0, 0), Vec2(size.width, 0), Vec2(size.width, size.height), Vec2(0, size.height)};
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(rect, 4, kStencilColor, 0, kStencilColor);
}

const Rect& Layout::getClippingRect()
{
    if (!_clippingRectDirty) {
        return _clippingRect;
    }
    const Vec2 worldPosition = convertToWorldSpace(Vec2::ZERO);
    const AffineTransform t = getNodeToWorldAffineTransform();
    // Content size times the world scale on each axis: 200 by 100 with t.a = 2 and t.d = 1.5 gives
    // 400 by 150.
    const float scissorWidth = getContentSize().width * t.a;
    const float scissorHeight = getContentSize().height * t.d;
    _clippingParent = nullptr;
    // Climbs through an unbroken chain of layouts to the nearest one that clips; the first
    // ancestor that is not a Layout ends the search.
    for (Node* parent = getParent(); parent; parent = parent->getParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (!layout) {
            break;
        }
        if (layout->isClippingEnabled()) {
            _clippingParent = layout;
            break;
        }
    }
    if (_clippingParent) {
        // The parent computes its rectangle the same way, so this recursion brings in the limits
        // of the clipping layouts further up.
        const Rect parentRect = _clippingParent->getClippingRect();
        _clippingRect = clippingRectWithin(worldPosition, getAnchorPoint(), scissorWidth, scissorHeight, &parentRect);
    } else {
        _clippingRect = clippingRectWithin(worldPosition, getAnchorPoint(), scissorWidth, scissorHeight, nullptr);
    }
    _clippingRectDirty = false;
    return _clippingRect;
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden layout returns before doLayout, so its dirty flags stay up until it is shown.
    if (!isVisible()) {
        return;
    }
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    switch (_clippingType) {
    case ClippingType::STENCIL:
        stencilClippingVisit(renderer, parentTransform, parentFlags);
        break;
    case ClippingType::SCISSOR:
        scissorClippingVisit(renderer, parentTransform, parentFlags);
        break;
    }
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Updates _modelViewTransform, so it has to precede the scope and the stencil visit that read
    // it.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    const ModelViewScope scope(_modelViewTransform);
    const float globalZ = getGlobalZOrder();

    _groupCommand.init(globalZ);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    // The order is what makes the clipping work: begin, draw the stencil shape, switch to content,
    // draw the children, end. The group keeps these commands together in a queue of their own.
    _stencilStateManager->beginClipping(globalZ);
    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(globalZ);
    // Captures the manager's raw pointer, which stays valid as long as this layout does.
    _afterDrawStencilCmd.func = [manager = _stencilStateManager.get()] { manager->beginContent(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    visitBothLists(renderer, flags);

    _afterVisitCmdStencil.init(globalZ);
    _afterVisitCmdStencil.func = [manager = _stencilStateManager.get()] { manager->endClipping(); };
    renderer->addCommand(&_afterVisitCmdStencil);

    renderer->popGroup();
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // The cached rectangle is in world space, so a moved or resized ancestor makes it stale.
    if (parentFlags & (TRANSFORM_DIRTY_FLAG | CONTENT_SIZE_DIRTY_FLAG)) {
        _clippingRectDirty = true;
    }
    const float globalZ = getGlobalZOrder();
    {
        const ModelViewScope scope(_modelViewTransform);
        _groupCommand.init(globalZ);
        renderer->addCommand(&_groupCommand);
        renderer->pushGroup(_groupCommand.getRenderQueueID());

        _beforeVisitCmdScissor.init(globalZ);
        _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
        renderer->addCommand(&_beforeVisitCmdScissor);

        ProtectedNode::visit(renderer, parentTransform, parentFlags);

        _afterVisitCmdScissor.init(globalZ);
        _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
        renderer->addCommand(&_afterVisitCmdScissor);

        renderer->popGroup();
    }
}

// Runs at render time. The previous scissor state and rectangle are saved first, so that a layout
// nested in another scissor region can hand them back.
void Layout::onBeforeVisitScissor()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState) {
        Director::getInstance()->getRenderer()->setScissorTest(true);
    }
    const Rect clippingRect = getClippingRect();
    _clippingOldRect = view->getScissorRect();
    if (!_clippingOldRect.equals(clippingRect)) {
        view->setScissorInPoints(clippingRect.origin.x, clippingRect.origin.y, clippingRect.size.width,
                                 clippingRect.size.height);
    }
}

void Layout::onAfterVisitScissor()
{
    // With no scissor region outside this one, switching the test off is enough; otherwise the
    // outer rectangle is put back for the siblings drawn next.
    if (!_scissorOldState) {
        Director::getInstance()->getRenderer()->setScissorTest(false);
        return;
    }
    if (!_clippingOldRect.equals(_clippingRect)) {
        GLView* view = Director::getInstance()->getOpenGLView();
        view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y, _clippingOldRect.size.width,
                                 _clippingOldRect.size.height);
    }
}

// Copying.

Widget* Layout::createCloneInstance()
{
    return create();
}

void Layout::copyClassProperties(Widget* model)
{
    auto* layout = dynamic_cast<Layout*>(model);
    if (!layout) {
        return;
    }
    // Goes before the cap insets, which reach the sprite only while nine-slice is on.
    setBackgroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackgroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackgroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackgroundColorType(layout->_colorType);
    setBackgroundColor(layout->_cColor);
    setBackgroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackgroundColorOpacity(layout->_cOpacity);
    setBackgroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    // May follow setClippingEnabled because setClippingType rebuilds the clipping for the new
    // type.
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    _isInterceptTouch = layout->_isInterceptTouch;
}

} // namespace kite::ui
