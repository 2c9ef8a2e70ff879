/*
 * Defines the built-in listener IDs. Custom listeners use their event names as IDs, so an event
 * name must not equal one of these.
 */
#include "base/EventListenerIDs.h"

namespace kite::listener_id {

const std::string TOUCH_ONE_BY_ONE = "__kite_touch_one_by_one";
const std::string TOUCH_ALL_AT_ONCE = "__kite_touch_all_at_once";
const std::string KEYBOARD = "__kite_keyboard";
const std::string MOUSE = "__kite_mouse";
const std::string ACCELERATION = "__kite_acceleration";
const std::string FOCUS = "__kite_focus_event";
const std::string CONTROLLER = "__kite_controller";

} // namespace kite::listener_id
