/*
 * Translates GLFW key numbers into the engine's key codes. A constant list of key runs is the
 * source; rebuild() expands it into one map entry per key, and lookup() reads that map without
 * changing it. Until rebuild() has filled the map, lookup() answers KEY_NONE for every key. A key
 * in no row gets the same answer as one mapped to KEY_NONE on purpose.
 */
#include "platform/GLViewKeyCodes.h"

#include <GLFW/glfw3.h>

namespace kite {

namespace {

using KeyCode = EventKeyboard::KeyCode;

// A run of consecutive GLFW keys. With `step` 1 the engine codes count up
// from `code`; with 0 every key of the run gets `code`.
struct KeyRow {
    int first;
    // Inclusive, so a run of one key has last equal to first.
    int last;
    KeyCode code;
    int step;
};

constexpr KeyRow single(int key, KeyCode code)
{
    // The step has no effect here, since the only key lies at offset 0 from first.
    return {key, key, code, 0};
}

// Rows are applied from top to bottom, so their order matters where a key occurs twice. A row with
// step 1 also needs the engine codes to be consecutive in the same order as the GLFW keys;
// inserting an enumerator inside such a run would shift the codes after it.
constexpr KeyRow keyRows[] = {
    single(GLFW_KEY_UNKNOWN, KeyCode::KEY_NONE),
    single(GLFW_KEY_SPACE, KeyCode::KEY_SPACE),
    single(GLFW_KEY_APOSTROPHE, KeyCode::KEY_APOSTROPHE),
    {GLFW_KEY_COMMA, GLFW_KEY_SLASH, KeyCode::KEY_COMMA, 1},
    {GLFW_KEY_0, GLFW_KEY_9, KeyCode::KEY_0, 1},
    single(GLFW_KEY_SEMICOLON, KeyCode::KEY_SEMICOLON),
    single(GLFW_KEY_EQUAL, KeyCode::KEY_EQUAL),
    {GLFW_KEY_A, GLFW_KEY_Z, KeyCode::KEY_A, 1},
    {GLFW_KEY_LEFT_BRACKET, GLFW_KEY_RIGHT_BRACKET, KeyCode::KEY_LEFT_BRACKET, 1},
    single(GLFW_KEY_GRAVE_ACCENT, KeyCode::KEY_GRAVE_ACCENT),
    single(GLFW_KEY_WORLD_1, KeyCode::KEY_GRAVE_ACCENT),
    single(GLFW_KEY_WORLD_2, KeyCode::KEY_NONE),
    single(GLFW_KEY_ESCAPE, KeyCode::KEY_ESCAPE),
    single(GLFW_KEY_ENTER, KeyCode::KEY_ENTER),
    single(GLFW_KEY_TAB, KeyCode::KEY_TAB),
    single(GLFW_KEY_BACKSPACE, KeyCode::KEY_BACKSPACE),
    single(GLFW_KEY_INSERT, KeyCode::KEY_INSERT),
    single(GLFW_KEY_DELETE, KeyCode::KEY_DELETE),
    single(GLFW_KEY_RIGHT, KeyCode::KEY_RIGHT),
    single(GLFW_KEY_LEFT, KeyCode::KEY_LEFT),
    single(GLFW_KEY_DOWN, KeyCode::KEY_DOWN),
    single(GLFW_KEY_UP, KeyCode::KEY_UP),
    single(GLFW_KEY_PAGE_UP, KeyCode::KEY_PAGE_UP),
    single(GLFW_KEY_PAGE_DOWN, KeyCode::KEY_PAGE_DOWN),
    single(GLFW_KEY_HOME, KeyCode::KEY_HOME),
    single(GLFW_KEY_END, KeyCode::KEY_END),
    single(GLFW_KEY_CAPS_LOCK, KeyCode::KEY_CAPS_LOCK),
    single(GLFW_KEY_SCROLL_LOCK, KeyCode::KEY_SCROLL_LOCK),
    single(GLFW_KEY_NUM_LOCK, KeyCode::KEY_NUM_LOCK),
    single(GLFW_KEY_PRINT_SCREEN, KeyCode::KEY_PRINT_SCREEN),
    single(GLFW_KEY_PAUSE, KeyCode::KEY_PAUSE),
    {GLFW_KEY_F1, GLFW_KEY_F12, KeyCode::KEY_F1, 1},
    {GLFW_KEY_F13, GLFW_KEY_F25, KeyCode::KEY_NONE, 0},
    {GLFW_KEY_KP_0, GLFW_KEY_KP_9, KeyCode::KEY_0, 1},
    single(GLFW_KEY_KP_DECIMAL, KeyCode::KEY_PERIOD),
    single(GLFW_KEY_KP_DIVIDE, KeyCode::KEY_KP_DIVIDE),
    single(GLFW_KEY_KP_MULTIPLY, KeyCode::KEY_KP_MULTIPLY),
    single(GLFW_KEY_KP_SUBTRACT, KeyCode::KEY_KP_SUBTRACT),
    single(GLFW_KEY_KP_ADD, KeyCode::KEY_KP_ADD),
    single(GLFW_KEY_KP_ENTER, KeyCode::KEY_KP_ENTER),
    single(GLFW_KEY_KP_EQUAL, KeyCode::KEY_EQUAL),
    single(GLFW_KEY_LEFT_SHIFT, KeyCode::KEY_LEFT_SHIFT),
    single(GLFW_KEY_LEFT_CONTROL, KeyCode::KEY_LEFT_CONTROL),
    single(GLFW_KEY_LEFT_ALT, KeyCode::KEY_LEFT_ALT),
    single(GLFW_KEY_LEFT_SUPER, KeyCode::KEY_SUPER),
    single(GLFW_KEY_RIGHT_SHIFT, KeyCode::KEY_RIGHT_SHIFT),
    single(GLFW_KEY_RIGHT_CONTROL, KeyCode::KEY_RIGHT_CONTROL),
    single(GLFW_KEY_RIGHT_ALT, KeyCode::KEY_RIGHT_ALT),
    single(GLFW_KEY_RIGHT_SUPER, KeyCode::KEY_SUPER),
    single(GLFW_KEY_MENU, KeyCode::KEY_MENU),
    // The menu key was unmapped after the row above; the later row wins.
    single(GLFW_KEY_MENU, KeyCode::KEY_NONE),
};

} // namespace

void GLFWKeyCodeTable::rebuild()
{
    // Drops entries from an earlier build, so a key whose row is gone does not keep its old code.
    _codes.clear();
    _codes.max_load_factor(1.0f);
    for (const KeyRow& row : keyRows) {
        for (int key = row.first; key <= row.last; ++key) {
            // Assignment through the index overwrites an earlier row's entry, which an insert
            // would keep. For the keypad run, GLFW_KEY_KP_7 is 7 past first, giving KEY_0 + 1 * 7,
            // the code of the 7 in the top row; for F13 to F25 step 0 cancels the offset and
            // leaves KEY_NONE.
            _codes[key] = static_cast<KeyCode>(static_cast<int>(row.code) + row.step * (key - row.first));
        }
    }
}

EventKeyboard::KeyCode GLFWKeyCodeTable::lookup(int glfwKey) const
{
    // Searching with find adds no entry for an unknown key, as indexing would.
    const auto found = _codes.find(glfwKey);
    return found == _codes.end() ? KeyCode::KEY_NONE : found->second;
}

} // namespace kite
