#pragma once

#include "base/EventKeyboard.h"

#include <functional>

namespace kite {
class Node;
}

// What a key means to a dialog, a picker or a menu: Return (either Enter
// key) takes its default button, Escape its cancel.
enum class DialogKey { none, confirm, cancel };

DialogKey dialogKeyFor(kite::EventKeyboard::KeyCode code);

// Makes the node the end of every key and every wheel turn while it is on
// screen, as the top-most of the menus, pickers, alerts and popovers is:
// a pressed Return or Escape goes to onKey, and nothing drawn under the node
// hears a key or the wheel. What the node draws over itself (a scroll view
// of its own) hears the wheel first. The listeners live with the node.
void holdKeysAndWheel(kite::Node* node, std::function<void(DialogKey)> onKey);
// The keys alone, for a node that covers only part of the window.
void holdKeys(kite::Node* node, std::function<void(DialogKey)> onKey);
