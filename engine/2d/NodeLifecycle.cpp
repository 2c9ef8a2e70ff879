// How a node enters and leaves the running scene, and its thin wrappers
// over the scheduler, the action manager, the event dispatcher and its
// components, which follow the node's running state.
#include "2d/Node.h"

#include "2d/ActionManager.h"
#include "2d/ComponentContainer.h"
#include "base/EventDispatcher.h"
#include "base/RefHolding.h"

namespace kite {

void Node::forEach(const Vector<Node*>& nodes, void (Node::*call)())
{
    for (Node* node : nodes) {
        (node->*call)();
    }
}

void Node::onEnter()
{
    // A node that is already running is not counted again; onExit has the matching test, so the
    // count stays balanced.
    if (!_running) {
        ++attachedNodeCount;
    }
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->onEnter();
    }
    _transitionFinished = false;
    // Children enter before this node resumes and counts as running. onExit goes the other way:
    // the node pauses first and its children follow.
    forEachChild(&Node::onEnter);
    // What the enter callback scheduled or ran on this node was added paused, because _running was
    // still false. This call wakes it.
    resume();
    _running = true;
}

void Node::onEnterTransitionFinished()
{
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    // Set after the node's own callback and before the children are told, so the callback still
    // sees the old value.
    _transitionFinished = true;
    forEachChild(&Node::onEnterTransitionFinished);
}

void Node::onExitTransitionStarted()
{
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    forEachChild(&Node::onExitTransitionStarted);
}

void Node::onExit()
{
    if (_running) {
        --attachedNodeCount;
    }
    if (_onExitCallback) {
        _onExitCallback();
    }
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->onExit();
    }
    // Pausing keeps actions, scheduled callbacks and listeners registered, so a node that enters
    // again carries on with them. Removing actions and callbacks is left to cleanup.
    pause();
    _running = false;
    forEachChild(&Node::onExit);
}

// Drops the actions and scheduled callbacks of the whole subtree for good, where onExit merely
// pauses them. Event listeners are not touched here.
void Node::cleanup()
{
    stopAllActions();
    unscheduleAllCallbacks();
    forEachChild(&Node::cleanup);
}

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    // Without this test, setting the same dispatcher again would strip the node of its listeners.
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (_eventDispatcher) {
        // The listeners are registered with the old dispatcher, so they must go while the pointer
        // still leads to it. They are not carried over to the new one.
        _eventDispatcher->removeEventListenersForNode(this);
    }
    assignRetained(_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager) {
        return;
    }
    // Works through _actionManager and therefore has to run before the pointer is replaced.
    // Running actions end here instead of moving to the new manager.
    stopAllActions();
    assignRetained(_actionManager, actionManager);
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler) {
        return;
    }
    // Needs the old scheduler, which holds the callbacks; after the assignment they could no
    // longer be reached from this node.
    unscheduleAllCallbacks();
    assignRetained(_scheduler, scheduler);
}

// Affects this node alone. Children are paused in onExit because that call travels down the tree,
// so a direct pause leaves them running.
void Node::pause()
{
    if (_scheduler) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->pauseEventListenersForNode(this);
    }
}

void Node::resume()
{
    if (_scheduler) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->resumeEventListenersForNode(this);
    }
}

// Components advance only through this call, so an override that leaves out the base version stops
// them.
void Node::update(float dt)
{
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->visit(dt);
    }
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    if (_scheduler) {
        // The last argument asks for a paused start while the node is not running; resume in
        // onEnter sets it going.
        _scheduler->scheduleUpdate(this, priority, !_running);
    }
}

void Node::unscheduleUpdate()
{
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
    }
}

void Node::schedule(ScheduleSelector selector)
{
    schedule(selector, 0.0f, kRepeatForever, 0.0f);
}

void Node::schedule(ScheduleSelector selector, float interval)
{
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::schedule(ScheduleSelector selector, float interval, uint32_t repeat, float delay)
{
    if (_scheduler) {
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
    }
}

void Node::scheduleOnce(ScheduleSelector selector, float delay)
{
    // A repeat count of 0 takes the place of kRepeatForever, and the delay is the only time that
    // is passed on.
    schedule(selector, 0.0f, 0, delay);
}

void Node::schedule(const ScheduleCallback& callback, const std::string& key)
{
    schedule(callback, 0.0f, kRepeatForever, 0.0f, key);
}

void Node::schedule(const ScheduleCallback& callback, float interval, const std::string& key)
{
    schedule(callback, interval, kRepeatForever, 0.0f, key);
}

// The key stands for the callback afterwards: unschedule and isScheduled look it up by key and
// take no function.
void Node::schedule(const ScheduleCallback& callback, float interval, uint32_t repeat, float delay,
                    const std::string& key)
{
    if (_scheduler) {
        _scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
    }
}

void Node::scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key)
{
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(ScheduleSelector selector)
{
    if (selector && _scheduler) {
        _scheduler->unschedule(selector, this);
    }
}

void Node::unschedule(const std::string& key)
{
    if (_scheduler) {
        _scheduler->unschedule(key, this);
    }
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }
}

bool Node::isScheduled(ScheduleSelector selector) const
{
    return _scheduler && _scheduler->isScheduled(selector, this);
}

bool Node::isScheduled(const std::string& key) const
{
    return _scheduler && _scheduler->isScheduled(key, this);
}

Action* Node::runAction(Action* action)
{
    if (_actionManager) {
        _actionManager->addAction(action, this, !_running);
    }
    // The action comes back even without a manager, in which case it was not started.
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
        // The action is passed without this node, whereas the tag and flag variants limit their
        // search to it.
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
    // A mask of 0 names no flag, so the manager is not asked.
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

bool Node::addComponent(Component* component)
{
    if (!_componentContainer) {
        // Created on first use, so a node without components holds just a null pointer.
        _componentContainer = std::make_unique<ComponentContainer>(this);
    }
    // The container is driven from update, which the scheduler calls only for nodes that asked for
    // it.
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer && _componentContainer->remove(component);
}

void Node::removeAllComponents()
{
    if (_componentContainer) {
        // The container itself stays, empty. That is why onEnter, onExit and update test isEmpty
        // as well as the pointer.
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name) const
{
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

} // namespace kite
