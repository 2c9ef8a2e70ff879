#include "console/ConsoleClients.h"

#include "console/ConsoleSocket.h"

#include <algorithm>

namespace kite {

void ConsoleClients::add(int descriptor)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _descriptors.push_back(descriptor);
}

bool ConsoleClients::close(int descriptor)
{
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = std::find(_descriptors.begin(), _descriptors.end(), descriptor);
    if (found == _descriptors.end()) {
        return false;
    }
    _descriptors.erase(found);
    ConsoleSocket::close(descriptor);
    return true;
}

void ConsoleClients::closeAll()
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (int descriptor : _descriptors) {
        ConsoleSocket::close(descriptor);
    }
    _descriptors.clear();
}

std::vector<int> ConsoleClients::list() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _descriptors;
}

void ConsoleClients::sendIfConnected(int descriptor, const std::function<void()>& send) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (std::find(_descriptors.begin(), _descriptors.end(), descriptor) != _descriptors.end()) {
        send();
    }
}

} // namespace kite
