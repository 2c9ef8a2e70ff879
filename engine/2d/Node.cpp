#include "2d/Node.h"

#include "2d/ActionManager.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/RefHolding.h"
#include "base/StringUtils.h"

#include <algorithm>
#include <functional>

namespace kite {

uint32_t Node::globalOrderOfArrival = 0;
int Node::attachedNodeCount = 0;

Node::Node()
{
    Director* director = Director::getInstance();
    _eventDispatcher = director ? director->getEventDispatcher() : nullptr;
    if (_eventDispatcher) {
        _eventDispatcher->retain();
    }
    assignRetained(_actionManager, director ? director->getActionManager() : nullptr);
}

Node::~Node()
{
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    stopAllActions();
    releaseAndClear(_actionManager);
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForNode(this);
        _eventDispatcher->release();
    }
}

Node* Node::create()
{
    return createNode<Node>();
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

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
    if (getLocalZOrder() == localZOrder) {
        return;
    }
    storeLocalZOrder(localZOrder);
    if (_parent) {
        _parent->reorderChild(this, localZOrder);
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
    if (_eventDispatcher) {
        _eventDispatcher->markNodeTreeDirty(this);
    }
}

void Node::setScale(float scale)
{
    _scaleX = _scaleY = _scaleZ = scale;
}

void Node::setName(const std::string& name)
{
    _name = name;
    _hashOfName = std::hash<std::string>()(name);
}

void Node::setColor(const Color3B& color)
{
    _realColor = color;
    _displayedColor = color;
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
    child->setParent(this);
    child->updateOrderOfArrival();
    if (_running) {
        child->onEnter();
        if (_transitionFinished) {
            child->onEnterTransitionFinished();
        }
    }
}

void Node::insertChild(Node* child, int localZOrder)
{
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->storeLocalZOrder(localZOrder);
}

Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children) {
        if (child && child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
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
    const int64_t index = _children.getIndex(child);
    if (index != -1) {
        detachChild(child, index, cleanup);
    }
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

void Node::letChildGo(Node* child, bool cleanup)
{
    if (_running) {
        child->onExitTransitionStarted();
        child->onExit();
    }
    if (cleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
}

void Node::detachChild(Node* child, int64_t index, bool cleanup)
{
    letChildGo(child, cleanup);
    _children.erase(index);
}

void Node::forEachChild(void (Node::*call)())
{
    for (Node* child : _children) {
        (child->*call)();
    }
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    for (Node* child : _children) {
        letChildGo(child, cleanup);
    }
    _children.clear();
}

void Node::reorderChild(Node* child, int localZOrder)
{
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->storeLocalZOrder(localZOrder);
}

void Node::sortAllChildren()
{
    if (!_reorderChildDirty) {
        return;
    }
    std::sort(_children.begin(), _children.end(),
              [](const Node* a, const Node* b) { return a->_localZOrderAndArrival < b->_localZOrderAndArrival; });
    _reorderChildDirty = false;
    if (_eventDispatcher) {
        _eventDispatcher->markNodeTreeDirty(this);
    }
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) {
        return;
    }
    sortAllChildren();
    for (Node* child : _children) {
        child->visit(renderer, parentTransform, parentFlags);
    }
}

void Node::onEnter()
{
    if (!_running) {
        ++attachedNodeCount;
    }
    _transitionFinished = false;
    forEachChild(&Node::onEnter);
    resume();
    _running = true;
}

void Node::onEnterTransitionFinished()
{
    _transitionFinished = true;
    forEachChild(&Node::onEnterTransitionFinished);
}

void Node::onExitTransitionStarted()
{
    forEachChild(&Node::onExitTransitionStarted);
}

void Node::onExit()
{
    if (_running) {
        --attachedNodeCount;
    }
    pause();
    _running = false;
    forEachChild(&Node::onExit);
}

void Node::cleanup()
{
    stopAllActions();
    forEachChild(&Node::cleanup);
}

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

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForNode(this);
    }
    if (dispatcher) {
        dispatcher->retain();
    }
    if (_eventDispatcher) {
        _eventDispatcher->release();
    }
    _eventDispatcher = dispatcher;
}

void Node::resume()
{
    if (_actionManager) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->resumeEventListenersForNode(this);
    }
}

void Node::pause()
{
    if (_actionManager) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->pauseEventListenersForNode(this);
    }
}

Action* Node::runAction(Action* action)
{
    if (_actionManager) {
        _actionManager->addAction(action, this, !_running);
    }
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action)
{
    if (_actionManager) {
        _actionManager->removeAction(action);
    }
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager) {
        _actionManager->removeActionByTag(tag, this);
    }
}

void Node::stopAllActionsByTag(int tag)
{
    if (_actionManager) {
        _actionManager->removeAllActionsByTag(tag, this);
    }
}

void Node::stopActionsByFlags(uint32_t flags)
{
    if (_actionManager && flags != 0) {
        _actionManager->removeActionsByFlags(flags, this);
    }
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

int64_t Node::getNumberOfRunningActions() const
{
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

uint32_t Node::getNumberOfRunningActionsByTag(int tag) const
{
    return _actionManager ? _actionManager->getNumberOfRunningActionsByTag(this, tag) : 0;
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager) {
        return;
    }
    stopAllActions();
    assignRetained(_actionManager, actionManager);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) {
            child->setCameraMask(mask, applyChildren);
        }
    }
}

} // namespace kite
