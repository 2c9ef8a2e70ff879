#pragma once

#include "base/Event.h"
#include "base/Touch.h"

namespace kite {

// A pointer event. The raw points are in the coordinates the window
// delivers; the getLocation family converts them to GL coordinates.
class EventMouse : public Event, public PointerTrail {
public:
    enum class MouseEventType : int32_t {
        MOUSE_NONE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_MOVE = 3,
        MOUSE_SCROLL = 4
    };

    explicit EventMouse(MouseEventType mouseEventType) : Event(Type::MOUSE), _mouseEventType(mouseEventType) {}

    MouseEventType getMouseEventType() const { return _mouseEventType; }

    // Moves the previous point along; the first call also fixes the start.
    void setCursorPosition(float x, float y);
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }

    void setScrollData(float scrollX, float scrollY)
    {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

private:
    MouseEventType _mouseEventType;
    int _mouseButton = -1;
    float _x = 0;
    float _y = 0;
    float _scrollX = 0;
    float _scrollY = 0;
};

} // namespace kite
