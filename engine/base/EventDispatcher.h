#pragma once

#include "base/EventListener.h"
#include "base/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// Routes every event to the listeners registered under its listener ID,
// either by a fixed priority or by the drawing order of each listener's
// node, so that the node drawn on top hears first. Listeners may be added,
// removed, paused or re-prioritised from inside the callbacks of the very
// dispatch walking the lists: such changes are deferred until the outermost
// dispatch ends, and orders are recomputed lazily before the next dispatch
// of an ID whose order was marked dirty. Main thread only.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Ordered by the node's place in the scene graph. The node must not be
    // null; the listener stays paused while the node is not running.
    void addEventListenerForNode(EventListener* listener, Node* node);
    // Ordered by a fixed priority, which must not be 0.
    void addEventListenerWithPriority(EventListener* listener, int fixedPriority);
    // A custom listener registered at priority 1; null when it cannot be made.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForNode(Node* target, bool recursive = false);
    // Kinds 1 to 5 remove everything under their listener ID.
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the dispatcher's own custom listeners (foreground, background,
    // renderer recreated).
    void removeAllEventListeners();

    void pauseEventListenersForNode(Node* target, bool recursive = false);
    void resumeEventListenersForNode(Node* target, bool recursive = false);
    // Fixed-priority listeners only.
    void setPriority(EventListener* listener, int fixedPriority);
    // The drawing order of this node or its subtree changed.
    void markNodeTreeDirty(Node* node);

    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

private:
    using ListenerVector = std::vector<EventListener*>;

    enum DirtyFlag : uint32_t { FIXED_PRIORITY = 1, SCENE_GRAPH_PRIORITY = 2 };

    // The listeners of one listener ID.
    struct ListenerLists {
        std::unique_ptr<ListenerVector> fixedListeners;
        std::unique_ptr<ListenerVector> sceneGraphListeners;
        // Leading listeners of the sorted fixed list with a priority below 0.
        int64_t gt0Index = 0;

        void push(EventListener* listener);
        size_t size() const;
        bool empty() const;
        void clearFixedListeners() { fixedListeners.reset(); }
        void clearSceneGraphListeners() { sceneGraphListeners.reset(); }
        void clear();
    };

    void addEventListener(EventListener* listener);
    void insertEventListener(EventListener* listener);
    void setDirty(const EventListener::ListenerID& listenerID, uint32_t flags);
    void refreshDirtyNodes();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortFixedPriorityListeners(const EventListener::ListenerID& listenerID);
    void sortNodeOrderedListeners(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitNode(Node* node, bool isRootNode);
    ListenerLists* getListeners(const EventListener::ListenerID& listenerID) const;
    void updateListeners(Event* event);
    void cleanListenersOf(const EventListener::ListenerID& listenerID);
    void flushRemovedListeners();
    void removeEventListenersForID(const EventListener::ListenerID& listenerID);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    bool isInternalID(const EventListener::ListenerID& listenerID) const;
    // The node's listeners, registered or waiting to be added.
    void setPausedForNode(Node* target, bool paused);
    void forEachChild(Node* node, void (EventDispatcher::*operation)(Node*, bool));

    void dispatchTouchEvent(EventTouch* event);
    template <typename Action>
    void dispatchToListeners(ListenerLists* listeners, Action&& action);
    template <typename Action>
    void dispatchToListenersPerCamera(ListenerLists* listeners, Action&& action);
    template <typename Action>
    static bool dispatchNegativeFixed(ListenerLists* listeners, size_t& index, Action& action);
    template <typename Action>
    static bool dispatchNonNegativeFixed(ListenerLists* listeners, size_t index, Action& action);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<ListenerLists>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, uint32_t> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<ListenerVector>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    ListenerVector _toAddedListeners;
    ListenerVector _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

} // namespace kite
