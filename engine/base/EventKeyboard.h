/*
 * Carries one key transition to the keyboard listeners: the engine's key code, whether it is a
 * press or a release, and whether a press is a repeat. Those three values are fixed at
 * construction. The text-control mark is the one part that changes during dispatch:
 * takeForTextControl sets it and stops propagation in the same call, and isForTextControl lets the
 * code that dispatched the event see afterwards that the key was taken.
 */
#pragma once

#include "base/Event.h"

namespace kite {

// A key press or release with the engine's own key code.
class EventKeyboard : public Event {
public:
    // Several runs leave their middle values implicit and state only the ends. An enumerator added
    // inside such a run shifts those after it up to the next explicit value, where two names can
    // end up sharing one number without a compile error.
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        KEY_PAUSE = 1,
        KEY_SCROLL_LOCK = 2,
        KEY_PRINT_SCREEN = 3,
        KEY_SYSREQ = 4,
        KEY_BREAK = 5,
        KEY_ESCAPE = 6,
        KEY_BACKSPACE = 7,
        KEY_TAB = 8,
        KEY_BACK_TAB = 9,
        KEY_RETURN = 10,
        KEY_CAPS_LOCK = 11,
        KEY_LEFT_SHIFT = 12,
        KEY_RIGHT_SHIFT = 13,
        KEY_LEFT_CONTROL = 14,
        KEY_RIGHT_CONTROL = 15,
        KEY_LEFT_ALT = 16,
        KEY_RIGHT_ALT = 17,
        KEY_MENU = 18,
        KEY_SUPER = 19,
        KEY_INSERT = 20,
        KEY_HOME = 21,
        KEY_PAGE_UP = 22,
        KEY_DELETE = 23,
        KEY_END = 24,
        KEY_PAGE_DOWN = 25,
        KEY_LEFT = 26,
        KEY_RIGHT = 27,
        KEY_UP = 28,
        KEY_DOWN = 29,
        KEY_NUM_LOCK = 30,
        KEY_KP_ADD = 31,
        KEY_KP_SUBTRACT = 32,
        KEY_KP_MULTIPLY = 33,
        KEY_KP_DIVIDE = 34,
        KEY_KP_ENTER = 35,
        KEY_KP_HOME = 36,
        KEY_KP_UP = 37,
        KEY_KP_PAGE_UP = 38,
        KEY_KP_LEFT = 39,
        KEY_KP_FIVE = 40,
        KEY_KP_RIGHT = 41,
        KEY_KP_END = 42,
        KEY_KP_DOWN = 43,
        KEY_KP_PAGE_DOWN = 44,
        KEY_KP_INSERT = 45,
        KEY_KP_DELETE = 46,
        KEY_F1 = 47,
        // Counts on from KEY_F1 = 47, so F2 is 48 and F11 is 57, just below the explicit 58 of
        // F12.
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12 = 58,
        KEY_SPACE = 59,
        KEY_EXCLAM = 60,
        KEY_QUOTE = 61,
        KEY_NUMBER = 62,
        KEY_DOLLAR = 63,
        KEY_PERCENT = 64,
        KEY_CIRCUMFLEX = 65,
        KEY_AMPERSAND = 66,
        KEY_APOSTROPHE = 67,
        KEY_LEFT_PARENTHESIS = 68,
        KEY_RIGHT_PARENTHESIS = 69,
        KEY_ASTERISK = 70,
        KEY_PLUS = 71,
        KEY_COMMA = 72,
        KEY_MINUS = 73,
        KEY_PERIOD = 74,
        KEY_SLASH = 75,
        KEY_0 = 76,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9 = 85,
        KEY_COLON = 86,
        KEY_SEMICOLON = 87,
        KEY_LESS_THAN = 88,
        KEY_EQUAL = 89,
        KEY_GREATER_THAN = 90,
        KEY_QUESTION = 91,
        KEY_AT = 92,
        // The letters between have no names: 94 to 117 belong to B to Y, so a capital C is 93 + 2
        // = 95.
        KEY_CAPITAL_A = 93,
        KEY_CAPITAL_Z = 118,
        KEY_LEFT_BRACKET = 119,
        KEY_BACKSLASH = 120,
        KEY_RIGHT_BRACKET = 121,
        KEY_UNDERSCORE = 122,
        KEY_GRAVE_ACCENT = 123,
        // Lower-case letters lie 31 above their capitals at both ends: 124 - 93 and 149 - 118.
        KEY_A = 124,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z = 149,
        KEY_LEFT_BRACE = 150,
        KEY_BAR = 151,
        KEY_RIGHT_BRACE = 152,
        KEY_TILDE = 153,
        KEY_EURO = 154,
        KEY_POUND = 155,
        KEY_YEN = 156,
        KEY_MIDDLE_DOT = 157,
        KEY_SEARCH = 158,
        // The four direction-pad keys; focus navigation uses value - 159 as
        // its direction.
        KEY_DPAD_LEFT = 159,
        KEY_DPAD_RIGHT = 160,
        KEY_DPAD_UP = 161,
        KEY_DPAD_DOWN = 162,
        // Lies outside the direction range: 163 - 159 gives 4, while the four directions are 0 to
        // 3.
        KEY_DPAD_CENTER = 163,
        KEY_ENTER = 164,
        KEY_PLAY = 165,
    };

    // A repeat is a press that the desktop's key repeat sends while the key
    // is held.
    EventKeyboard(KeyCode keyCode, bool pressed, bool repeat = false)
        : Event(Type::KEYBOARD), _keyCode(keyCode), _pressed(pressed), _repeat(pressed && repeat)
    {}

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _pressed; }
    // False for each release, because the constructor keeps the repeat flag only together with
    // pressed.
    bool isRepeat() const { return _repeat; }

    // A focused text field that the key reaches takes it: nothing below
    // hears it, and the window hands it to the field's native control.
    void takeForTextControl()
    {
        _forTextControl = true;
        stopPropagation();
    }
    bool isForTextControl() const { return _forTextControl; }

private:
    KeyCode _keyCode;
    bool _pressed;
    bool _repeat;
    // Nothing in the class clears this again, so a taken event stays marked for its whole life.
    bool _forTextControl = false;
};

} // namespace kite
