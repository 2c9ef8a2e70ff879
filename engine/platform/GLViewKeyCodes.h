#pragma once

#include "base/EventKeyboard.h"

#include <cstddef>
#include <unordered_map>

namespace kite {

// The engine's key code for each GLFW key code. Keys that are not in the
// table map to KEY_NONE.
class GLFWKeyCodeTable {
public:
    // Refills the table from the fixed rows; a later row for the same GLFW
    // key replaces an earlier one.
    void rebuild();
    EventKeyboard::KeyCode lookup(int glfwKey) const;
    size_t size() const { return _codes.size(); }

private:
    std::unordered_map<int, EventKeyboard::KeyCode> _codes;
};

} // namespace kite
