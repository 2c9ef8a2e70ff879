/*
 * Holds the connected clients behind one mutex, each with a buffer of text still to go out, so
 * that queuing text and sending it can happen on different threads. queue and queueToAll append
 * under the lock and then signal an eventfd; the polling side learns what to watch from watches,
 * resets the signal with clearWake and writes the buffers out with sendWaiting. A client ends in
 * two steps: finish, drop, an overfull buffer or a failed send first sets a flag, and closeEnded
 * later closes its descriptor and removes it.
 */
#include "console/ConsoleClients.h"

#include "console/ConsoleSocket.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kite {

// The second initializer reads the errno of the first, which works because _wake is declared
// before _wakeError. The descriptor is nonblocking, so neither wake nor clearWake can stall.
ConsoleClients::ConsoleClients() : _wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), _wakeError(_wake < 0 ? errno : 0) {}

ConsoleClients::~ConsoleClients()
{
    closeAll();
    ConsoleSocket::close(_wake);
}

// The caller holds _mutex. The pointer goes into _clients and is stale once add or closeEnded
// changes the vector.
ConsoleClients::Client* ConsoleClients::find(Id id)
{
    const auto found = std::find_if(_clients.begin(), _clients.end(), [id](const Client& c) { return c.id == id; });
    return found == _clients.end() ? nullptr : &*found;
}

const ConsoleClients::Client* ConsoleClients::find(Id id) const
{
    return const_cast<ConsoleClients*>(this)->find(id);
}

bool ConsoleClients::queueLocked(Client& client, const std::string& text)
{
    if (client.finished || client.dropped) {
        return false;
    }
    // Checked before appending, so one text may overshoot: with 1,048,000 bytes waiting, 5,000
    // more are taken, and the next text drops the client unless enough was sent meanwhile.
    if (client.waiting.size() > kMaxWaitingBytes) {
        client.dropped = true;
        client.waiting.clear();
        return false;
    }
    client.waiting += text;
    return true;
}

bool ConsoleClients::queue(Id id, const std::string& text)
{
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (Client* client = find(id)) {
            queued = queueLocked(*client, text);
        }
    }
    // A drop wakes the thread too: it closes the client.
    wake();
    return queued;
}

void ConsoleClients::queueToAll(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (Client& client : _clients) {
            queueLocked(client, text);
        }
    }
    wake();
}

bool ConsoleClients::isServed(Id id) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Client* client = find(id);
    return client && !client->finished && !client->dropped;
}

void ConsoleClients::wake() const
{
    const uint64_t one = 1;
    if (_wake >= 0) {
        // A full counter already wakes the thread: nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(_wake, &one, sizeof one);
    }
}

void ConsoleClients::clearWake() const
{
    // One read takes the whole count, however many wakes it sums up. Clear first and look at the
    // clients afterwards, or a wake for a change not yet seen is swallowed.
    uint64_t count = 0;
    if (_wake >= 0) {
        [[maybe_unused]] const ssize_t got = ::read(_wake, &count, sizeof count);
    }
}

void ConsoleClients::workPosted(Id id)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (Client* client = find(id)) {
        ++client->waitingWork;
    }
}

void ConsoleClients::workAnswered(Id id)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The count is unsigned: without the test an extra answer would wrap it round.
        if (Client* client = find(id); client && client->waitingWork > 0) {
            --client->waitingWork;
        }
    }
    wake();
}

size_t ConsoleClients::waitingWork(Id id) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    const Client* client = find(id);
    return client ? client->waitingWork : 0;
}

ConsoleClients::Id ConsoleClients::add(int descriptor)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _clients.push_back({++_lastId, descriptor, {}, false, false, 0});
    return _lastId;
}

void ConsoleClients::finish(Id id)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (Client* client = find(id)) {
        client->finished = true;
    }
}

void ConsoleClients::drop(Id id)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (Client* client = find(id)) {
        client->dropped = true;
    }
}

std::vector<ConsoleClients::Watch> ConsoleClients::watches() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Copied out so that polling can go on without holding the lock.
    std::vector<Watch> watched;
    for (const Client& client : _clients) {
        if (!client.dropped) {
            watched.push_back({client.id, client.descriptor, !client.finished, !client.waiting.empty()});
        }
    }
    return watched;
}

void ConsoleClients::sendWaiting()
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (Client& client : _clients) {
        size_t sent = 0;
        while (!client.dropped && sent < client.waiting.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE,
            // which by default would end the process.
            const ssize_t n = ::send(client.descriptor, client.waiting.data() + sent, client.waiting.size() - sent,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                client.dropped = true;
            }
        }
        // After a partial send the rest stays: of 10,000 bytes with 6,000 taken, 4,000 wait for
        // the next call.
        client.waiting.erase(0, sent);
    }
}

std::vector<ConsoleClients::Id> ConsoleClients::closeEnded()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<Id> ended;
    for (auto it = _clients.begin(); it != _clients.end();) {
        if (it->dropped || (it->finished && it->waiting.empty())) {
            ConsoleSocket::close(it->descriptor);
            ended.push_back(it->id);
            it = _clients.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

void ConsoleClients::closeAll()
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (const Client& client : _clients) {
        ConsoleSocket::close(client.descriptor);
    }
    // Emptied so that a second call, such as the destructor's, closes no descriptor twice.
    _clients.clear();
}

} // namespace kite
