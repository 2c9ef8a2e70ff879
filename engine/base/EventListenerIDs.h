#pragma once

#include <string>

namespace kite {

// The listener IDs of the built-in listener kinds, shared by the listeners
// and by the dispatcher's choice of ID per event kind.
namespace listener_id {
extern const std::string TOUCH_ONE_BY_ONE;
extern const std::string TOUCH_ALL_AT_ONCE;
extern const std::string KEYBOARD;
extern const std::string MOUSE;
extern const std::string ACCELERATION;
extern const std::string FOCUS;
extern const std::string CONTROLLER;
} // namespace listener_id

} // namespace kite
