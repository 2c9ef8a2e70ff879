#pragma once

namespace kite {

// The debug console: a text command service over TCP on the loopback
// address. The director builds one without starting it.
class Console {
public:
    Console() = default;
    virtual ~Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
};

} // namespace kite
