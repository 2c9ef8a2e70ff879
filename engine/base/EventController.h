/*
 * Holds key states for a controller and the event that reports a change on one. The event stores a
 * plain pointer and takes no reference, so the controller must outlive it.
 */
#pragma once

#include "base/Event.h"

#include <unordered_map>

namespace kite {

// A game controller with its current and previous key states; nothing in
// this system produces controller events.
class Controller {
public:
    void setKeyStatus(int keyCode, bool pressed)
    {
        // The old state has to be saved before it is overwritten. After a press, the previous
        // state is false and the current one true; a second press report makes both true.
        _previousKeyStatus[keyCode] = isKeyPressed(keyCode);
        _keyStatus[keyCode] = pressed;
    }
    bool isKeyPressed(int keyCode) const { return lookUp(_keyStatus, keyCode); }
    bool wasKeyPressed(int keyCode) const { return lookUp(_previousKeyStatus, keyCode); }

private:
    // Uses find rather than the index operator, so asking about an unknown key gives false and
    // adds no entry.
    static bool lookUp(const std::unordered_map<int, bool>& table, int keyCode)
    {
        auto found = table.find(keyCode);
        return found != table.end() && found->second;
    }

    std::unordered_map<int, bool> _keyStatus;
    std::unordered_map<int, bool> _previousKeyStatus;
};

class EventController : public Event {
public:
    enum class ControllerEventType : int32_t { CONNECTION = 0, BUTTON_STATUS_CHANGED = 1, AXIS_STATUS_CHANGED = 2 };

    EventController(ControllerEventType type, Controller* controller, int keyCode, bool connected = false)
        : Event(Type::GAME_CONTROLLER), _controllerEventType(type), _controller(controller), _keyCode(keyCode),
          _connected(connected)
    {}

    ControllerEventType getControllerEventType() const { return _controllerEventType; }
    Controller* getController() const { return _controller; }
    int getKeyCode() const { return _keyCode; }
    bool isConnected() const { return _connected; }

private:
    ControllerEventType _controllerEventType;
    Controller* _controller;
    int _keyCode;
    bool _connected;
};

} // namespace kite
