// The node as a whole: construction and destruction, identity, and the tree
// of children with its z-order.
#include "2d/Node.h"

#include "2d/ActionManager.h"
#include "2d/ComponentContainer.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/backend/ProgramState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kite {

// Shared by all nodes and raised before each use; 32 bits wide so that it fits the low half of the
// sort key.
uint32_t Node::globalOrderOfArrival = 0;
int Node::attachedNodeCount = 0;

Node::Node()
{
    if (Director* director = Director::getInstance()) {
        assignRetained(_actionManager, director->getActionManager());
        assignRetained(_scheduler, director->getScheduler());
        assignRetained(_eventDispatcher, director->getEventDispatcher());
    }
}

Node::~Node()
{
    releaseAndClear(_userObject);
    // Children may outlive this node when something else retains them, so their pointer to it is
    // cleared.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    removeAllComponents();
    _componentContainer.reset();
    // Actions, timers and listeners are registered for this node, so they are withdrawn before the
    // managers are let go.
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        releaseAndClear(_actionManager);
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        releaseAndClear(_scheduler);
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForNode(this);
        releaseAndClear(_eventDispatcher);
    }
    releaseAndClear(_programState);
}

Node* Node::create()
{
    return createNode<Node>();
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// The hash must change together with the name, because getChildByName compares hashes first.
void Node::setName(const std::string& name)
{
    _name = name;
    _hashOfName = std::hash<std::string>()(_name);
}

void Node::setUserObject(Ref* userObject)
{
    assignRetained(_userObject, userObject);
}

void Node::setProgramState(backend::ProgramState* programState)
{
    assignRetained(_programState, programState);
}

// Packs the z-order into the upper 32 bits and keeps the arrival in the lower ones, so one signed
// comparison sorts by z, then by arrival. Z -1 with arrival 5 becomes 0xFFFFFFFF00000005, which is
// negative and sorts before z 0 with arrival 1.
void Node::storeLocalZOrder(int localZOrder)
{
    const auto high = static_cast<uint64_t>(static_cast<uint32_t>(localZOrder)) << 32;
    _localZOrderAndArrival = static_cast<int64_t>(high | getOrderOfArrival());
}

void Node::updateOrderOfArrival()
{
    const auto high = static_cast<uint64_t>(_localZOrderAndArrival) & 0xFFFFFFFF00000000ULL;
    _localZOrderAndArrival = static_cast<int64_t>(high | ++globalOrderOfArrival);
}

void Node::setLocalZOrder(int localZOrder)
{
    // An unchanged order returns before the arrival is renewed, so the node keeps its place among
    // siblings of equal z.
    if (getLocalZOrder() == localZOrder) {
        return;
    }
    // The parent's reorder stores the order, and may compare it with the
    // one stored until then.
    if (_parent) {
        _parent->reorderChild(this, localZOrder);
    } else {
        storeLocalZOrder(localZOrder);
    }
    if (_eventDispatcher) {
        _eventDispatcher->markNodeTreeDirty(this);
    }
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder == globalZOrder) {
        return;
    }
    _globalZOrder = globalZOrder;
    markFrameChanged();
    if (_eventDispatcher) {
        _eventDispatcher->markNodeTreeDirty(this);
    }
}

void Node::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder(), child->getName());
}

void Node::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, 0, name, false);
}

// child must be non-null and without a parent, as setParent simply overwrites the pointer. setTag
// picks which of tag and name is written; the other stays as it was on the child.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    if (_children.empty() && _children.capacity() < 4) {
        childrenAlloc();
    }
    insertChild(child, localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    // The parent is set before onEnter, so code run there can already walk up the tree.
    child->setParent(this);
    child->updateOrderOfArrival();
    if (_running) {
        child->onEnter();
        // When this node's own transition is already over, the child gets the call at once.
        if (_transitionFinished) {
            child->onEnterTransitionFinished();
        }
    }
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

// A single hidden ancestor is enough to hide the node, whatever its own flag says.
bool Node::isShownOnStage() const
{
    for (const Node* node = this; node; node = node->_parent) {
        if (!node->_visible) {
            return false;
        }
    }
    return _running;
}

void Node::markFrameChanged() const
{
    // A childless node faded out entirely draws nothing, wherever it is.
    if (!isShownOnStage() || (_displayedOpacity == 0 && _children.empty())) {
        return;
    }
    markDrawingChanged();
}

void Node::markDrawingChanged() const
{
    // A node that never said where it draws may draw anywhere; a parent
    // marks where all it holds was drawn, each part adding where it is
    // drawn next as it draws.
    if (_children.empty()) {
        if (!_drawnAreaKnown) {
            Director::setNeedsDraw();
            return;
        }
        // Without this flag, a node redrawn with new content on the same pixels would hit the
        // early return in noteDrawnPixels and add nothing to the frame's change.
        _changedSinceDrawn = true;
        Director::setNeedsDrawIn(_drawnArea);
        return;
    }
    Rect united;
    if (!uniteDrawnAreas(united)) {
        Director::setNeedsDraw();
        return;
    }
    Director::setNeedsDrawIn(united);
}

// united grows as the recursion goes down. A false from a visible child stops the walk, and
// markDrawingChanged then has the whole frame redrawn.
bool Node::uniteDrawnAreas(Rect& united) const
{
    // A node that drew without a note, or whose draw was never watched,
    // may have drawn anywhere; one that drew nothing adds where it lands
    // when it draws.
    if (_drawUnknown || _drawnAnywhere) {
        return false;
    }
    if (_drawnAreaKnown) {
        _changedSinceDrawn = true;
        united = Rect::uniteAreas(united, _drawnArea);
    }
    // A hidden child draws nothing now, and what it drew went when it was
    // hidden.
    for (const Node* child : _children) {
        if (child->_visible && !child->uniteDrawnAreas(united)) {
            return false;
        }
    }
    return true;
}

// Maps the corners to clip space, divides by w and scales -1..1 to the viewport: at viewport x 0
// and width 800, corner.x / corner.w = 0.5 gives pixel 600. All four corners are needed because
// after a rotation any of them can be the outermost. Edges at 10.3 and 20.6 give a box from 9 to
// 22.
std::optional<Rect> Node::frameArea(const Mat4& transform, const Rect& local)
{
    Director* director = Director::getInstance();
    const Renderer::Viewport& viewport = director->getRenderer()->getViewport();
    const Mat4 toClip = director->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION) * transform;
    const float xs[] = {local.getMinX(), local.getMaxX()};
    const float ys[] = {local.getMinY(), local.getMaxY()};
    // The box starts inside out, so the first corner sets all four edges.
    float left = std::numeric_limits<float>::max();
    float bottom = left;
    float right = -left;
    float top = -left;
    for (float x : xs) {
        for (float y : ys) {
            Vec4 corner(x, y, 0.0f, 1.0f);
            toClip.transformVector(&corner);
            // Behind the eye the corner has no place on screen.
            if (!(corner.w > 0.0f && std::isfinite(corner.x) && std::isfinite(corner.y))) {
                return std::nullopt;
            }
            const float px = static_cast<float>(viewport.x) + (corner.x / corner.w + 1.0f) * 0.5f * viewport.width;
            const float py = static_cast<float>(viewport.y) + (corner.y / corner.w + 1.0f) * 0.5f * viewport.height;
            left = std::min(left, px);
            right = std::max(right, px);
            bottom = std::min(bottom, py);
            top = std::max(top, py);
        }
    }
    // A pixel beyond each edge: rasterising and filtering reach the pixels
    // an edge crosses, and the rounding of the mapping is not the GPU's.
    return Rect(std::floor(left) - 1.0f, std::floor(bottom) - 1.0f, std::ceil(right) - std::floor(left) + 2.0f,
                std::ceil(top) - std::floor(bottom) + 2.0f);
}

void Node::noteDrawnArea(const Mat4& transform, const Rect& local)
{
    noteDrawnPixels(frameArea(transform, local), false);
}

// Compares this draw with the last and adds what differs to the frame's change. A node that moved
// adds both its old area, to be cleared, and its new one; one that stayed in place unchanged adds
// nothing. changed forces the area in even when it is equal.
void Node::noteDrawnPixels(const std::optional<Rect>& pixels, bool changed)
{
    Director* director = Director::getInstance();
    _notedThisDraw = true;
    _drawUnknown = false;
    if (!pixels) {
        // Drawn where no area says: this frame is drawn whole, and so is
        // the next change, which must clear what this one drew.
        _drawnAreaKnown = false;
        _drawnAnywhere = true;
        director->addToFrameChange(Rect(), true);
        return;
    }
    const Rect& area = *pixels;
    // The earlier draw may have left pixels anywhere, so this frame is drawn whole once more.
    if (_drawnAnywhere) {
        _drawnAnywhere = false;
        director->addToFrameChange(Rect(), true);
    } else if (_drawnAreaKnown && !_changedSinceDrawn && !changed && area.equals(_drawnArea)) {
        return;
    }
    if (_drawnAreaKnown) {
        director->addToFrameChange(_drawnArea, false);
    }
    director->addToFrameChange(area, false);
    _drawnArea = area;
    _drawnAreaKnown = true;
    _changedSinceDrawn = false;
}

void Node::noteDrewNothing()
{
    // The empty area counts as known: the first call adds the old area to be cleared, and repeated
    // calls without a change add nothing.
    noteDrawnPixels(Rect(), false);
}

void Node::insertChild(Node* child, int localZOrder)
{
    markFrameChanged();
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->storeLocalZOrder(localZOrder);
}

void Node::setParent(Node* parent)
{
    _parent = parent;
    markTransformDirty();
}

// With duplicate tags the first in the list's current order wins, and sorting may change which one
// that is.
Node* Node::findByTag(const Vector<Node*>& nodes, int tag)
{
    for (Node* node : nodes) {
        if (node && node->getTag() == tag) {
            return node;
        }
    }
    return nullptr;
}

Node* Node::getChildByTag(int tag) const
{
    return findByTag(_children, tag);
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        // Unequal hashes skip the string comparison; equal ones still need it, as two names can
        // share a hash.
        if (child && child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup)
{
    letGoOf(_children, child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

// The child keeps its parent pointer during the exit calls and cleanup, and loses it last. A
// hidden child marks nothing, since it draws nothing.
void Node::letChildGo(Node* child, bool cleanup)
{
    if (child->isVisible()) {
        markFrameChanged();
    }
    if (_running) {
        child->onExitTransitionStarted();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
}

void Node::letGoOf(Vector<Node*>& nodes, Node* child, bool cleanup)
{
    const int64_t index = nodes.getIndex(child);
    if (index == -1) {
        return;
    }
    // Must run before the erase: markFrameChanged unites the areas of the nodes still in
    // _children, and erasing may drop the last reference to child.
    letChildGo(child, cleanup);
    nodes.erase(index);
}

void Node::letAllGo(Vector<Node*>& nodes, bool cleanup)
{
    for (Node* node : nodes) {
        letChildGo(node, cleanup);
    }
    nodes.clear();
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    letAllGo(_children, cleanup);
}

// Called directly with the child's current z-order, it still renews the arrival, so the child
// moves after its siblings of equal z. The list itself stays unsorted until sortAllChildren.
void Node::reorderChild(Node* child, int localZOrder)
{
    markFrameChanged();
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->storeLocalZOrder(localZOrder);
}

void Node::sortByZOrderAndArrival(Vector<Node*>& nodes)
{
    // No two nodes share an order of arrival, so an unstable sort is enough.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node* a, const Node* b) { return a->_localZOrderAndArrival < b->_localZOrderAndArrival; });
}

// Sorting waits for this call, so many insertions and reorders cost a single sort.
void Node::sortAllChildren()
{
    if (!_reorderChildDirty) {
        return;
    }
    sortByZOrderAndArrival(_children);
    _reorderChildDirty = false;
    if (_eventDispatcher) {
        _eventDispatcher->markNodeTreeDirty(this);
    }
}

// The search starts at the parent, so a node without one gets null, even a scene itself. A root
// that is not a Scene gives null through the dynamic_cast.
Scene* Node::getScene() const
{
    if (!_parent) {
        return nullptr;
    }
    const Node* root = _parent;
    while (root->_parent) {
        root = root->_parent;
    }
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

} // namespace kite
