/*
 * Files listeners by listener ID, sorts a list when it is marked dirty, and offers events to
 * negative fixed priorities first, then to node-bound listeners, then to the other fixed ones.
 * While a dispatch runs, additions wait in _toAddedListeners and removals merely unregister the
 * listener, so that loops over the lists stay valid; updateListeners applies both as the outermost
 * dispatch ends. The dispatcher holds one reference on a listener from its addition until its
 * removal takes effect. Node order comes from a walk over the running scene.
 */
#include "base/EventDispatcher.h"

#include "2d/Camera.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerIDs.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"

#include <algorithm>

namespace kite {

namespace {

constexpr size_t kListenerListRoom = 100;
constexpr size_t kDeferredRoom = 50;

// removeAllEventListeners spares listeners under these IDs for as long as the set built from them
// is filled.
const char* const kInternalCustomIDs[] = {
    "event_come_to_foreground",
    "event_come_to_background",
    "event_renderer_recreated",
};

// Counts the dispatches in progress for as long as one runs.
class DispatchGuard {
public:
    explicit DispatchGuard(int& counter) : _counter(counter) { ++_counter; }
    // Runs on every way out of dispatchEvent, early returns included. A counter left raised would
    // defer additions and removals for good.
    ~DispatchGuard() { --_counter; }
    // A copy would lower the counter a second time for a single raise.
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _counter;
};

// Finds the ID that an event's listeners are filed under. For a custom event this is a reference
// to the name inside the event, so it must not be used after the event is gone. Touch events have
// two IDs and are handled apart by the callers; here they fall to the default.
const EventListener::ListenerID& listenerIDFor(Event* event)
{
    static const EventListener::ListenerID none;
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return listener_id::KEYBOARD;
    case Event::Type::ACCELERATION:
        return listener_id::ACCELERATION;
    case Event::Type::MOUSE:
        return listener_id::MOUSE;
    case Event::Type::FOCUS:
        return listener_id::FOCUS;
    case Event::Type::GAME_CONTROLLER:
        return listener_id::CONTROLLER;
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    default:
        return none;
    }
}

// The registered flag matters during a dispatch: a listener removed by an earlier callback is
// still in its list and must be passed over.
bool isEligible(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Erases the first match without releasing it; the reference stays the caller's concern.
bool eraseFrom(std::vector<EventListener*>& list, EventListener* listener)
{
    auto found = std::find(list.begin(), list.end(), listener);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

} // namespace

// Priority 0 marks a node-bound listener, which is why addEventListenerWithPriority refuses 0.
// Lists are created on first use, so other code must expect either pointer to be null.
void EventDispatcher::ListenerLists::push(EventListener* listener)
{
    auto& list = listener->getFixedPriority() == 0 ? sceneGraphListeners : fixedListeners;
    if (!list) {
        list = std::make_unique<ListenerVector>();
        list->reserve(kListenerListRoom);
    }
    list->push_back(listener);
}

size_t EventDispatcher::ListenerLists::size() const
{
    return (fixedListeners ? fixedListeners->size() : 0) + (sceneGraphListeners ? sceneGraphListeners->size() : 0);
}

bool EventDispatcher::ListenerLists::empty() const
{
    return size() == 0;
}

void EventDispatcher::ListenerLists::clear()
{
    clearFixedListeners();
    clearSceneGraphListeners();
}

EventDispatcher::EventDispatcher()
{
    _toAddedListeners.reserve(kDeferredRoom);
    _toRemovedListeners.reserve(kDeferredRoom);
    for (const char* id : kInternalCustomIDs) {
        _internalCustomListenerIDs.insert(id);
    }
}

EventDispatcher::~EventDispatcher()
{
    // With no internal IDs left, the call below treats every listener as an ordinary one and
    // removes those as well.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Listeners accepted during a dispatch that never reached its clean-up.
    for (EventListener* listener : _toAddedListeners) {
        listener->setRegistered(false);
        listener->release();
    }
}

// Registration

void EventDispatcher::addEventListenerForNode(EventListener* listener, Node* node)
{
    // A listener that is refused is left untouched, and no reference is taken on it.
    if (!listener || !node || !listener->checkAvailable()) {
        return;
    }
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    // Set before the listener is filed or queued, since dispatch and clean-up both treat an
    // unregistered listener as removed.
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0 || !listener->checkAvailable()) {
        return;
    }
    // Clears any node left from earlier use; a fixed listener is never entered in the node map.
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addEventListener(listener);
}

// Files the callback under the event name at fixed priority 1, so it runs after the node-bound
// listeners. The dispatcher's reference is the one taken on adding; the returned pointer can be
// given to removeEventListener later.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener) {
        addEventListenerWithPriority(listener, 1);
    }
    return listener;
}

// Takes the dispatcher's single reference whether the listener is filed now or queued.
// insertEventListener therefore must not retain, as it also files queued listeners whose reference
// was taken here.
void EventDispatcher::addEventListener(EventListener* listener)
{
    if (_inDispatch == 0) {
        insertEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
    listener->retain();
}

// Puts the listener in the list for its ID and marks that list for sorting. Node-bound listeners
// are also entered under their node, so that pausing, resuming or removing by node can find them.
// updateListeners calls this directly, while the dispatch counter is still raised.
void EventDispatcher::insertEventListener(EventListener* listener)
{
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    auto& lists = _listenerMap[listenerID];
    if (!lists) {
        lists = std::make_unique<ListenerLists>();
    }
    lists->push(listener);

    if (listener->getFixedPriority() != 0) {
        setDirty(listenerID, FIXED_PRIORITY);
        return;
    }
    setDirty(listenerID, SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    auto& nodeListeners = _nodeListenersMap[node];
    if (!nodeListeners) {
        nodeListeners = std::make_unique<ListenerVector>();
    }
    nodeListeners->push_back(listener);
    // A node that is not running gets no events; resumeEventListenersForNode lifts the pause.
    if (!node->isRunning()) {
        listener->setPaused(true);
    }
}

// Flags add up, so a list can wait for both kinds of sorting until the next dispatch of its ID.
void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, uint32_t flags)
{
    _priorityDirtyFlagMap[listenerID] |= flags;
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    return getListeners(listenerID) != nullptr;
}

EventDispatcher::ListenerLists* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const
{
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second.get();
}

// Removal

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) {
        return;
    }
    eraseFrom(*found->second, listener);
    if (found->second->empty()) {
        _nodeListenersMap.erase(found);
    }
}

// Searches the lists of every ID for the listener, then the queue of waiting additions. Outside a
// dispatch it is erased and released at once. During one it is only unregistered and noted, and
// keeps its list entry and reference until the clean-up. Null or unknown listeners change nothing.
void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener) {
        return;
    }
    // A second removal during the same dispatch must not note the listener again.
    if (std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener) != _toRemovedListeners.end()) {
        return;
    }

    bool found = false;
    auto takeOut = [&](ListenerVector* list, const EventListener::ListenerID& listenerID, uint32_t flag) {
        if (!list) {
            return;
        }
        auto at = std::find(list->begin(), list->end(), listener);
        if (at == list->end()) {
            return;
        }
        found = true;
        // Keeps the listener alive through the rest of the removal, as the release below may give
        // up the last other reference. The release after the search balances this one.
        listener->retain();
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        if (_inDispatch == 0) {
            list->erase(at);
            listener->release();
        } else {
            // The loops that called us may be walking this list, so the entry stays; isEligible
            // passes over it from now on.
            _toRemovedListeners.push_back(listener);
        }
        setDirty(listenerID, flag);
    };

    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        ListenerLists* lists = entry->second.get();
        takeOut(lists->sceneGraphListeners.get(), entry->first, SCENE_GRAPH_PRIORITY);
        // A listener sits in one of the two lists, so the fixed list is searched only if the first
        // search failed.
        if (!found) {
            takeOut(lists->fixedListeners.get(), entry->first, FIXED_PRIORITY);
        }
        if (lists->sceneGraphListeners && lists->sceneGraphListeners->empty()) {
            lists->clearSceneGraphListeners();
        }
        if (lists->fixedListeners && lists->fixedListeners->empty()) {
            lists->clearFixedListeners();
        }
        if (lists->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            // Erasing returns the next entry, which keeps the walk valid while empty IDs are
            // dropped along with their dirty flags.
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
        if (found) {
            listener->release();
            return;
        }
    }

    // Reached when no list holds the listener: it may have been added during this dispatch and not
    // yet filed. No loop walks the queue on behalf of callbacks, so it can be erased at once.
    auto waiting = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (waiting != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(waiting);
        listener->release();
    }
}

// Forgets a node: its rank, its dirty mark, its filed listeners and those still waiting. The maps
// hold plain node pointers, so this has to happen before the node is destroyed.
void EventDispatcher::removeEventListenersForNode(Node* target, bool recursive)
{
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // A copy is needed because each removal also erases from the node's own list, and the last
        // one erases the list itself.
        const ListenerVector listeners = *found->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            listener->release();
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }

    if (recursive) {
        forEachChild(target, &EventDispatcher::removeEventListenersForNode);
    }
}

// Removes the filed and the waiting listeners of one ID. During a dispatch the filed ones are
// unregistered and cut from their nodes, but stay in their lists with their references until
// cleanListenersOf handles this ID.
void EventDispatcher::removeEventListenersForID(const EventListener::ListenerID& listenerID)
{
    auto entry = _listenerMap.find(listenerID);
    if (entry != _listenerMap.end()) {
        ListenerLists* lists = entry->second.get();
        auto unregisterAll = [&](std::unique_ptr<ListenerVector>& list) {
            if (!list) {
                return;
            }
            for (EventListener* listener : *list) {
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    // The node map holds no reference of its own, so the listener must leave it
                    // before it is released.
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    listener->release();
                }
            }
            if (_inDispatch == 0) {
                list->clear();
            }
        };
        unregisterAll(lists->sceneGraphListeners);
        unregisterAll(lists->fixedListeners);

        _priorityDirtyFlagMap.erase(listenerID);
        if (_inDispatch == 0) {
            _listenerMap.erase(entry);
        }
    }

    // The ID is still compared after its map entry may have been erased, so callers must not pass
    // a reference to the key stored in that entry.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            listener->release();
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
}

// Translates the type to its listener ID and removes by that. A type with no entry in the table is
// ignored.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    static const std::unordered_map<EventListener::Type, const std::string*> idsByType = {
        {EventListener::Type::TOUCH_ONE_BY_ONE, &listener_id::TOUCH_ONE_BY_ONE},
        {EventListener::Type::TOUCH_ALL_AT_ONCE, &listener_id::TOUCH_ALL_AT_ONCE},
        {EventListener::Type::KEYBOARD, &listener_id::KEYBOARD},
        {EventListener::Type::MOUSE, &listener_id::MOUSE},
        {EventListener::Type::ACCELERATION, &listener_id::ACCELERATION},
    };
    auto found = idsByType.find(listenerType);
    if (found != idsByType.end()) {
        removeEventListenersForID(*found->second);
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    removeEventListenersForID(customEventName);
}

bool EventDispatcher::isInternalID(const EventListener::ListenerID& listenerID) const
{
    return _internalCustomListenerIDs.count(listenerID) != 0;
}

void EventDispatcher::removeAllEventListeners()
{
    bool internalPresent = false;
    // The IDs are copied first, since removing an ID may erase its map entry, which would break a
    // loop over the map itself.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (isInternalID(entry.first)) {
            internalPresent = true;
        } else {
            ids.push_back(entry.first);
        }
    }
    for (const auto& listenerID : ids) {
        removeEventListenersForID(listenerID);
    }
    if (_inDispatch == 0 && !internalPresent) {
        _listenerMap.clear();
    }
}

// Pause, resume and order maintenance

void EventDispatcher::forEachChild(Node* node, void (EventDispatcher::*operation)(Node*, bool))
{
    for (Node* child : node->getChildren()) {
        (this->*operation)(child, true);
    }
}

void EventDispatcher::setPausedForNode(Node* target, bool paused)
{
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) {
            listener->setPaused(paused);
        }
    }
    // Waiting listeners are not in the node map yet and would otherwise miss the change.
    // insertEventListener still pauses them if the node is not running when they are filed.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(paused);
        }
    }
}

void EventDispatcher::pauseEventListenersForNode(Node* target, bool recursive)
{
    setPausedForNode(target, true);
    if (recursive) {
        forEachChild(target, &EventDispatcher::pauseEventListenersForNode);
    }
}

void EventDispatcher::resumeEventListenersForNode(Node* target, bool recursive)
{
    setPausedForNode(target, false);
    // The node's place in the scene may have changed while it was paused, so the lists of its
    // listeners, and of those below it, are sorted again before use.
    markNodeTreeDirty(target);
    if (recursive) {
        forEachChild(target, &EventDispatcher::resumeEventListenersForNode);
    }
}

// Walks the whole subtree but marks just the nodes that have filed listeners. refreshDirtyNodes
// later turns the marks into dirty flags on listener IDs.
void EventDispatcher::markNodeTreeDirty(Node* node)
{
    if (_nodeListenersMap.count(node) != 0) {
        _dirtyNodes.insert(node);
    }
    for (Node* child : node->getChildren()) {
        markNodeTreeDirty(child);
    }
}

// Searches the fixed lists only; a node-bound or still waiting listener is not found and keeps its
// priority. The list is not reordered here but marked, and sorted at the next dispatch of its ID.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener) {
        return;
    }
    for (auto& entry : _listenerMap) {
        ListenerVector* fixed = entry.second->fixedListeners.get();
        if (!fixed || std::find(fixed->begin(), fixed->end(), listener) == fixed->end()) {
            continue;
        }
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            setDirty(listener->getListenerID(), FIXED_PRIORITY);
        }
        return;
    }
}

// Ordering

void EventDispatcher::refreshDirtyNodes()
{
    if (_dirtyNodes.empty()) {
        return;
    }
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *found->second) {
            setDirty(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == 0) {
        return;
    }
    const uint32_t flags = found->second;
    // Cleared before sorting, so that the missing-scene case below can set its flag again without
    // it being wiped.
    found->second = 0;
    if (flags & FIXED_PRIORITY) {
        sortFixedPriorityListeners(listenerID);
    }
    if (flags & SCENE_GRAPH_PRIORITY) {
        if (Scene* scene = Director::getInstance()->getRunningScene()) {
            sortNodeOrderedListeners(listenerID, scene);
        } else {
            // Sorted again at the first dispatch that finds a running scene.
            _priorityDirtyFlagMap[listenerID] = SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortFixedPriorityListeners(const EventListener::ListenerID& listenerID)
{
    ListenerLists* lists = getListeners(listenerID);
    if (!lists || !lists->fixedListeners) {
        return;
    }
    ListenerVector& fixed = *lists->fixedListeners;
    // Lower priorities come first. The stable sort keeps listeners of equal priority in their
    // existing order.
    std::stable_sort(fixed.begin(), fixed.end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    auto firstNonNegative =
        std::find_if(fixed.begin(), fixed.end(), [](const EventListener* l) { return l->getFixedPriority() >= 0; });
    // Marks where the negative priorities end: for -5, -1, 2, 7 it is 2. If there are no others it
    // equals the list size, and the second fixed pass finds nothing.
    lists->gt0Index = firstNonNegative - fixed.begin();
}

// Ranks the nodes by a walk from the root, then sorts their listeners by falling rank, so the node
// visited last is called first. The ranks are rebuilt from scratch on each sort.
void EventDispatcher::sortNodeOrderedListeners(const EventListener::ListenerID& listenerID, Node* rootNode)
{
    ListenerLists* lists = getListeners(listenerID);
    if (!lists || !lists->sceneGraphListeners) {
        return;
    }
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitNode(rootNode, true);

    ListenerVector& ordered = *lists->sceneGraphListeners;
    // Nodes the visit did not reach rank 0, after every reached node.
    for (EventListener* listener : ordered) {
        // Gives every listener's node an entry, which the comparison below relies on when it uses
        // find without a check. Reached nodes keep their rank, which starts at 1.
        _nodePriorityMap.try_emplace(listener->getAssociatedNode(), 0);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [this](const EventListener* a, const EventListener* b) {
        return _nodePriorityMap.find(a->getAssociatedNode())->second >
               _nodePriorityMap.find(b->getAssociatedNode())->second;
    });
}

// Collects nodes with listeners into buckets by global Z: children with negative local Z first,
// then the node, then its other children. The root call then numbers the buckets in rising order.
// If root R has children A at -1 and B at 1, all in one bucket, the ranks are A 1, R 2, B 3, and
// the listeners are called B, R, A.
void EventDispatcher::visitNode(Node* node, bool isRootNode)
{
    // The split at local Z 0 below works only on children already in order.
    node->sortAllChildren();
    auto& children = node->getChildren();
    const bool hasListeners = _nodeListenersMap.count(node) != 0;

    if (!children.empty()) {
        auto child = children.begin();
        for (; child != children.end() && *child && (*child)->getLocalZOrder() < 0; ++child) {
            visitNode(*child, false);
        }
        if (hasListeners) {
            _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
        }
        for (; child != children.end(); ++child) {
            if (*child) {
                visitNode(*child, false);
            }
        }
    } else if (hasListeners) {
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }

    // Numbering has to wait until the whole tree is collected, because a node deep in the tree can
    // have a lower global Z than its ancestors.
    if (!isRootNode) {
        return;
    }
    std::vector<float> globalZOrders;
    globalZOrders.reserve(_globalZOrderNodeMap.size());
    for (const auto& bucket : _globalZOrderNodeMap) {
        globalZOrders.push_back(bucket.first);
    }
    // Global Z outranks the tree position: all nodes of a lower bucket are numbered before those
    // of a higher one.
    std::stable_sort(globalZOrders.begin(), globalZOrders.end());
    for (float globalZOrder : globalZOrders) {
        for (Node* reached : _globalZOrderNodeMap[globalZOrder]) {
            _nodePriorityMap[reached] = ++_nodePriorityIndex;
        }
    }
    // Emptied for the next walk, which would otherwise add the same nodes again.
    _globalZOrderNodeMap.clear();
}

// Dispatch

template <typename Action>
bool EventDispatcher::dispatchNegativeFixed(ListenerLists* listeners, size_t& index, Action& action)
{
    ListenerVector* fixed = listeners->fixedListeners.get();
    if (!fixed) {
        return false;
    }
    for (; static_cast<int64_t>(index) < listeners->gt0Index && index < fixed->size(); ++index) {
        EventListener* listener = (*fixed)[index];
        if (isEligible(listener) && action(listener)) {
            return true;
        }
    }
    return false;
}

template <typename Action>
bool EventDispatcher::dispatchNonNegativeFixed(ListenerLists* listeners, size_t index, Action& action)
{
    ListenerVector* fixed = listeners->fixedListeners.get();
    if (!fixed) {
        return false;
    }
    // The count is fixed on entry, and the live size is checked as well, so the loop never reads
    // past the list if it shrinks.
    const size_t count = fixed->size();
    for (; index < count && index < fixed->size(); ++index) {
        EventListener* listener = (*fixed)[index];
        if (isEligible(listener) && action(listener)) {
            return true;
        }
    }
    return false;
}

// Runs the three stages in order; an action that returns true ends the dispatch, including the
// stages still to come.
template <typename Action>
void EventDispatcher::dispatchToListeners(ListenerLists* listeners, Action&& action)
{
    size_t index = 0;
    if (dispatchNegativeFixed(listeners, index, action)) {
        return;
    }
    if (ListenerVector* ordered = listeners->sceneGraphListeners.get()) {
        for (size_t i = 0; i < ordered->size(); ++i) {
            EventListener* listener = (*ordered)[i];
            if (isEligible(listener) && action(listener)) {
                return;
            }
        }
    }
    dispatchNonNegativeFixed(listeners, index, action);
}

// Like dispatchToListeners, but the middle stage runs once for each visible camera. A listener
// whose node matches the masks of two cameras is called twice unless the action stops in between.
// Without a running scene the node-bound listeners are skipped and the fixed ones still run.
template <typename Action>
void EventDispatcher::dispatchToListenersPerCamera(ListenerLists* listeners, Action&& action)
{
    size_t index = 0;
    if (dispatchNegativeFixed(listeners, index, action)) {
        return;
    }
    Scene* scene = Director::getInstance()->getRunningScene();
    if (scene && listeners->sceneGraphListeners) {
        // Eligibility is judged once, before the first camera, so a pause made by a callback does
        // not affect this pass. The plain pointers stay valid because removal during a dispatch
        // leaves the list's reference in place.
        ListenerVector snapshot;
        snapshot.reserve(listeners->sceneGraphListeners->size());
        for (EventListener* listener : *listeners->sceneGraphListeners) {
            if (isEligible(listener)) {
                snapshot.push_back(listener);
            }
        }
        const std::vector<Camera*> cameras = scene->getCameras();
        bool stopped = false;
        // Takes the cameras from the back of the list, so the last one gets the event first.
        for (auto camera = cameras.rbegin(); camera != cameras.rend() && !stopped; ++camera) {
            if (!(*camera)->isVisible()) {
                continue;
            }
            Camera::setVisitingCamera(*camera);
            const auto flag = static_cast<uint32_t>((*camera)->getCameraFlag());
            for (EventListener* listener : snapshot) {
                Node* node = listener->getAssociatedNode();
                // A listener removed by an earlier callback has lost its node and is passed over
                // here.
                if (!node || (node->getCameraMask() & flag) == 0) {
                    continue;
                }
                if (action(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        // Reset even when the event was stopped, so that no later code sees a camera from a
        // finished dispatch.
        Camera::setVisitingCamera(nullptr);
        if (stopped) {
            return;
        }
    }
    dispatchNonNegativeFixed(listeners, index, action);
}

// Entry point for events. Callbacks may dispatch further events from inside it; the counter then
// rises above 1 and the clean-up is left to the outermost call. While the dispatcher is disabled,
// events are dropped, not queued.
void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled) {
        return;
    }
    refreshDirtyNodes();
    // Must come before any callback, since it is what makes additions and removals wait.
    DispatchGuard guard(_inDispatch);
    // Input is answered on screen: a press, a key, a move brings a frame,
    // drawn where what the answer changed marks or notes it (nodes mark
    // each change to what they draw, whatever makes it).
    if (event->getType() != Event::Type::CUSTOM) {
        Director::setNeedsDrawIn(Rect());
    }

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIDFor(event);
    sortEventListeners(listenerID);
    if (ListenerLists* lists = getListeners(listenerID)) {
        auto onEvent = [event](EventListener* listener) {
            const auto& callback = listener->getOnEvent();
            // A listener without a callback is passed over and does not stop the event.
            if (!callback) {
                return false;
            }
            event->setCurrentTarget(listener->getAssociatedNode());
            callback(event);
            return event->isStopped();
        };
        if (event->getType() == Event::Type::MOUSE) {
            dispatchToListenersPerCamera(lists, onEvent);
        } else {
            dispatchToListeners(lists, onEvent);
        }
    }
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives on the stack for this call only, so a listener must not keep a pointer to
    // it.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Offers touches one at a time to the one-by-one listeners, then passes the touches nobody
// swallowed to the all-at-once listeners as a group. Stopping the event ends both steps;
// swallowing ends it for one touch only.
void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(listener_id::TOUCH_ONE_BY_ONE);
    sortEventListeners(listener_id::TOUCH_ALL_AT_ONCE);
    ListenerLists* oneByOne = getListeners(listener_id::TOUCH_ONE_BY_ONE);
    ListenerLists* allAtOnce = getListeners(listener_id::TOUCH_ALL_AT_ONCE);
    if (!oneByOne && !allAtOnce) {
        return;
    }
    const bool bothKinds = oneByOne && allAtOnce;
    const EventTouch::EventCode phase = event->getEventCode();
    // A copy, so that swallowed touches can be struck out while the event's own list stays whole
    // for the loop below.
    std::vector<Touch*> remaining = event->getTouches();
    // Position in remaining of the touch being handled. With touches A, B, C and B swallowed, A
    // moves it to 1, B is erased there, and C is then found at 1 without a step.
    size_t cursor = 0;

    if (oneByOne) {
        for (size_t t = 0; t < event->getTouches().size(); ++t) {
            Touch* touch = event->getTouches()[t];
            bool swallowed = false;
            auto oneByOneAction = [&](EventListener* base) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                if (!listener->isRegistered()) {
                    return false;
                }
                event->setCurrentTarget(listener->getAssociatedNode());
                bool claimed = false;
                auto& claimedTouches = listener->claimedTouches;
                if (phase == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        claimed = listener->onTouchBegan(touch, event);
                        // The callback may have removed its own listener; a claim is recorded only
                        // if it is still registered.
                        if (claimed && listener->isRegistered()) {
                            claimedTouches.push_back(touch);
                        }
                    }
                } else if (std::find(claimedTouches.begin(), claimedTouches.end(), touch) != claimedTouches.end()) {
                    claimed = true;
                    auto finish = [&](const EventListenerTouchOneByOne::TouchCallback& callback) {
                        if (callback) {
                            callback(touch, event);
                        }
                        // The claim ends after the callback, so the callback still sees it. The
                        // position is looked up afresh because the callback may have changed the
                        // list.
                        if (listener->isRegistered()) {
                            auto at = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
                            if (at != claimedTouches.end()) {
                                claimedTouches.erase(at);
                            }
                        }
                    };
                    switch (phase) {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved) {
                            listener->onTouchMoved(touch, event);
                        }
                        break;
                    case EventTouch::EventCode::ENDED:
                        finish(listener->onTouchEnded);
                        break;
                    case EventTouch::EventCode::CANCELLED:
                        finish(listener->onTouchCancelled);
                        break;
                    default:
                        break;
                    }
                }
                if (event->isStopped()) {
                    // Cleans up here because the outer function returns early for a stopped event.
                    // The true result follows at once, so the loops above touch no list entry
                    // afterwards.
                    updateListeners(event);
                    return true;
                }
                // This also applies to later phases, so a swallowed touch stays hidden from the
                // all-at-once listeners for as long as its claim is held.
                if (claimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    // The remaining list is read only by all-at-once listeners, so without them
                    // there is nothing to strike out.
                    if (bothKinds && cursor < remaining.size()) {
                        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(cursor));
                        swallowed = true;
                    }
                    return true;
                }
                return false;
            };
            dispatchToListenersPerCamera(oneByOne, oneByOneAction);
            if (event->isStopped()) {
                return;
            }
            if (!swallowed) {
                ++cursor;
            }
        }
    }

    // If every touch was swallowed, this step is skipped rather than called with an empty list;
    // the clean-up below still runs.
    if (allAtOnce && !remaining.empty()) {
        auto allAtOnceAction = [&](EventListener* base) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            if (!listener->isRegistered()) {
                return false;
            }
            event->setCurrentTarget(listener->getAssociatedNode());
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (phase) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            default:
                break;
            }
            if (callback && *callback) {
                (*callback)(remaining, event);
            }
            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            return false;
        };
        dispatchToListenersPerCamera(allAtOnce, allAtOnceAction);
        if (event->isStopped()) {
            return;
        }
    }
    updateListeners(event);
}

// Post-dispatch clean-up

void EventDispatcher::cleanListenersOf(const EventListener::ListenerID& listenerID)
{
    ListenerLists* lists = getListeners(listenerID);
    if (!lists) {
        return;
    }
    auto sweep = [this](std::unique_ptr<ListenerVector>& list) {
        if (!list) {
            return;
        }
        for (auto it = list->begin(); it != list->end();) {
            EventListener* listener = *it;
            if (listener->isRegistered()) {
                ++it;
                continue;
            }
            // Taken off the removal list first, or flushRemovedListeners would release the same
            // listener again.
            eraseFrom(_toRemovedListeners, listener);
            it = list->erase(it);
            listener->release();
        }
        if (list->empty()) {
            list.reset();
        }
    };
    sweep(lists->sceneGraphListeners);
    sweep(lists->fixedListeners);
}

// Applies what was put off during the dispatch: first removals for this event's IDs, then empty
// IDs, then waiting additions, then removals under other IDs.
void EventDispatcher::updateListeners(Event* event)
{
    // The counter is still 1 in the outermost dispatch. A higher value means that an outer loop is
    // still walking the lists.
    if (_inDispatch > 1) {
        return;
    }
    if (event->getType() == Event::Type::TOUCH) {
        cleanListenersOf(listener_id::TOUCH_ONE_BY_ONE);
        cleanListenersOf(listener_id::TOUCH_ALL_AT_ONCE);
    } else {
        cleanListenersOf(listenerIDFor(event));
    }

    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        if (entry->second->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
    }

    if (!_toAddedListeners.empty()) {
        for (EventListener* listener : _toAddedListeners) {
            // Files the listener without another retain; the reference taken when it was queued
            // passes to the list.
            insertEventListener(listener);
        }
        _toAddedListeners.clear();
    }
    if (!_toRemovedListeners.empty()) {
        flushRemovedListeners();
    }
}

void EventDispatcher::flushRemovedListeners()
{
    // Releasing may destroy a listener's captured owner, which may remove
    // further listeners: walk a list of our own.
    ListenerVector pending;
    pending.swap(_toRemovedListeners);
    _toRemovedListeners.reserve(kDeferredRoom);
    // These are removals that the sweep by event ID did not reach, such as a keyboard listener
    // removed from a mouse callback.
    for (EventListener* listener : pending) {
        ListenerLists* lists = getListeners(listener->getListenerID());
        if (!lists) {
            listener->release();
            continue;
        }
        int held = 0;
        for (auto* list : {&lists->sceneGraphListeners, &lists->fixedListeners}) {
            if (*list && eraseFrom(**list, listener)) {
                ++held;
                if ((*list)->empty()) {
                    list->reset();
                }
            }
        }
        for (int i = 0; i < std::max(held, 1); ++i) {
            listener->release();
        }
    }
}

} // namespace kite
