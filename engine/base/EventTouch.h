#pragma once

#include "base/Event.h"

#include <vector>

namespace kite {

class Touch;

// The touches that changed in one phase of a touch sequence. The touches are
// neither owned nor retained.
class EventTouch : public Event {
public:
    enum class EventCode : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };

    static constexpr size_t kMaxTouches = 15;

    EventTouch() : Event(Type::TOUCH) { _touches.reserve(kMaxTouches); }

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode code) { _eventCode = code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

} // namespace kite
