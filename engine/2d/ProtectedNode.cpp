/*
 * Gives a node a second child list and keeps it in step with the node. Most overrides run the Node
 * version first and then pass the same event or value on to the protected children. Adding and
 * reordering only mark the list as dirty; the sort waits for the next visit, which then draws both
 * lists around the node itself.
 */
#include "2d/ProtectedNode.h"

namespace kite {

ProtectedNode* ProtectedNode::create()
{
    return createNode<ProtectedNode>();
}

// Virtual calls made in a destructor resolve to this class, so an override of the removal in a
// subclass does not run here.
ProtectedNode::~ProtectedNode()
{
    // A widget's own renderers stop with it, whether or not it was cleaned
    // up.
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::addProtectedChild(Node* child)
{
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    addProtectedChild(child, localZOrder, child->getTag());
}

// Both shorter overloads end up here, filling in the child's own z-order and tag. child must not
// be null.
void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    if (_protectedChildren.empty() && _protectedChildren.capacity() < 4) {
        _protectedChildren.reserve(4);
    }
    insertProtectedChild(child, localZOrder);
    child->setTag(tag);
    // Protected children share this node's global z-order from the start; setGlobalZOrder keeps
    // them level with it later.
    child->setGlobalZOrder(getGlobalZOrder());
    child->setParent(this);
    child->updateOrderOfArrival();
    // The parent is set by now, so the child can reach it from onEnter. A child added to a running
    // node catches up on the events it missed, the second one only when the node's transition has
    // already finished.
    if (_running) {
        child->onEnter();
        if (_transitionFinished) {
            child->onEnterTransitionFinished();
        }
    }
    // Runs the cascade again so that the new child picks up the node's colour, and below it the
    // opacity.
    if (isCascadeColorEnabled()) {
        updateCascadeColor();
    }
    if (isCascadeOpacityEnabled()) {
        updateCascadeOpacity();
    }
}

void ProtectedNode::insertProtectedChild(Node* child, int localZOrder)
{
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    return findByTag(_protectedChildren, tag);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    letGoOf(_protectedChildren, child, cleanup);
}

// Does nothing when no protected child has the tag.
void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    letAllGo(_protectedChildren, cleanup);
}

// The new order of arrival counts among children of equal z-order. Nothing moves in the list until
// the next sort.
void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    _reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

// Sorting on demand lets any number of additions and reorderings between two visits cost a single
// sort.
void ProtectedNode::sortAllProtectedChildren()
{
    if (_reorderProtectedChildDirty) {
        sortByZOrderAndArrival(_protectedChildren);
        _reorderProtectedChildDirty = false;
    }
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible()) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // Lives until the end of visit, so the node and both lists are handled while it is in place.
    const ModelViewScope scope(_modelViewTransform);
    visitBothLists(renderer, flags);
}

void ProtectedNode::visitBothLists(Renderer* renderer, uint32_t flags)
{
    sortAllChildren();
    sortAllProtectedChildren();
    // The node's own list: a subclass may answer getChildren with another
    // node's children (a scroll view lists its inner container's), which
    // that node visits itself.
    const Vector<Node*>& children = Node::getChildren();
    // Returns where the children in front begin, and visitChildrenFrom continues from that index
    // below. This needs both lists sorted first and unchanged in between.
    const int64_t childrenInFront = visitChildrenBehind(children, renderer, flags);
    const int64_t protectedInFront = visitChildrenBehind(_protectedChildren, renderer, flags);
    // A node the visiting camera does not see skips only its own draw; its children are still
    // visited and decide for themselves.
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    visitChildrenFrom(_protectedChildren, protectedInFront, renderer, flags);
    visitChildrenFrom(children, childrenInFront, renderer, flags);
}

void ProtectedNode::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    for (Node* child : _protectedChildren) {
        child->setGlobalZOrder(globalZOrder);
    }
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren) {
        for (Node* child : _protectedChildren) {
            child->setCameraMask(mask, true);
        }
    }
}

void ProtectedNode::onEnter()
{
    Node::onEnter();
    // Calling through a pointer to a virtual method still reaches the override of each child.
    forEach(_protectedChildren, &Node::onEnter);
}

void ProtectedNode::onEnterTransitionFinished()
{
    Node::onEnterTransitionFinished();
    forEach(_protectedChildren, &Node::onEnterTransitionFinished);
}

void ProtectedNode::onExit()
{
    Node::onExit();
    forEach(_protectedChildren, &Node::onExit);
}

void ProtectedNode::onExitTransitionStarted()
{
    Node::onExitTransitionStarted();
    forEach(_protectedChildren, &Node::onExitTransitionStarted);
}

void ProtectedNode::cleanup()
{
    Node::cleanup();
    forEach(_protectedChildren, &Node::cleanup);
}

// Node's version goes first, since the loop passes on the displayed opacity it has just worked
// out. The loop does not ask whether cascading is enabled. updateDisplayedColor works the same
// way.
void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedOpacity(getDisplayedOpacity());
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(getDisplayedColor());
    }
}

// Full opacity as the parent's value takes this node's share out, leaving each protected child
// with its own. White does the same for colour below.
void ProtectedNode::disableCascadeOpacity()
{
    Node::disableCascadeOpacity();
    for (Node* child : _protectedChildren) {
        child->updateDisplayedOpacity(255);
    }
}

void ProtectedNode::disableCascadeColor()
{
    Node::disableCascadeColor();
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(Color3B(255, 255, 255));
    }
}

} // namespace kite
