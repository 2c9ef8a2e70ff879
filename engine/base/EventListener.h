#pragma once

#include "base/Ref.h"

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>

namespace kite {

class Event;
class Node;

// Base of the listeners: a listener ID, a kind, the routine the dispatcher
// calls for non-touch events, and the bookkeeping the dispatcher keeps.
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Whether the listener is complete enough to be registered.
    virtual bool checkAvailable() = 0;
    // A fresh, unregistered copy, autoreleased; null when not supported.
    virtual EventListener* clone() = 0;

    bool init(Type type, const ListenerID& listenerID, std::function<void(Event*)> callback);

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    const std::function<void(Event*)>& getOnEvent() const { return _onEvent; }
    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    // Dispatcher bookkeeping.
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    int getFixedPriority() const { return _fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener() = default;

    // The two-phase creation every listener class shares.
    template <typename T, typename... Args>
    static T* createWith(Args&&... args)
    {
        T* listener = new (std::nothrow) T;
        if (!listener) {
            return nullptr;
        }
        if (!listener->init(std::forward<Args>(args)...)) {
            delete listener;
            return nullptr;
        }
        listener->autorelease();
        return listener;
    }

private:
    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = false;
    bool _isEnabled = true;
};

} // namespace kite
