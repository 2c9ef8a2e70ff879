#pragma once

#include "base/Event.h"

namespace kite {

// One accelerometer reading; nothing in this system produces them.
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

    const Acceleration& getAcceleration() const { return _acc; }
    Acceleration* getAccelerationPointer() { return &_acc; }

private:
    Acceleration _acc;
};

} // namespace kite
