#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace kite {

// The connected clients of one console, shared with the replies that other
// threads send later: a client is closed only under the lock, so a late
// reply never reaches a closed (or reused) descriptor.
class ConsoleClients {
public:
    void add(int descriptor);
    // Closes and forgets the client; false when it was not connected.
    bool close(int descriptor);
    void closeAll();
    std::vector<int> list() const;
    // Runs send under the lock when the client is still connected.
    void sendIfConnected(int descriptor, const std::function<void()>& send) const;

private:
    mutable std::mutex _mutex;
    std::vector<int> _descriptors;
};

} // namespace kite
