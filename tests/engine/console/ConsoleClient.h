#pragma once

// A console client for tests: connects over the loopback address, sends
// text and waits, with a generous bound, for a given text to arrive while
// the main thread's scheduler is stepped (main-thread commands reply from
// there).

#include "base/Director.h"
#include "base/Scheduler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

namespace kite::test {

class ConsoleClient {
public:
    // A receive buffer other than 0 is asked for before connecting: a
    // small one makes a client that does not read fill up soon.
    ConsoleClient(int port, bool ipv6, int receiveBuffer = 0)
    {
        _descriptor = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) {
            ::setsockopt(_descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        int result = -1;
        if (ipv6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(static_cast<uint16_t>(port));
            address.sin6_addr = in6addr_loopback;
            result = ::connect(_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            result = ::connect(_descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        _connected = result == 0;
    }
    ~ConsoleClient() { close(); }
    ConsoleClient(const ConsoleClient&) = delete;
    ConsoleClient& operator=(const ConsoleClient&) = delete;

    bool connected() const { return _connected; }

    void close()
    {
        if (_descriptor >= 0) {
            ::close(_descriptor);
            _descriptor = -1;
        }
    }

    // Any thread, while another may use the client: the connection closes
    // (reset, when replies were left unread) and the null device takes the
    // descriptor's number, so that nothing else gets it meanwhile.
    void sever()
    {
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::dup2(null, _descriptor);
        ::close(null);
    }

    // Ends what the client sends; it still reads.
    void shutdownWriting() { ::shutdown(_descriptor, SHUT_WR); }

    bool send(const std::string& text)
    {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(_descriptor, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Everything received up to and including the first occurrence of
    // needle; what follows stays for the next call. Empty when needle does
    // not come within the bound (then what came is kept in received()).
    std::string readUntil(const std::string& needle, std::chrono::seconds bound = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const size_t found = _buffer.find(needle);
            if (found != std::string::npos) {
                std::string head = _buffer.substr(0, found + needle.size());
                _buffer.erase(0, found + needle.size());
                return head;
            }
            if (std::chrono::steady_clock::now() > deadline || !receiveSome()) {
                return {};
            }
        }
    }

    // True when the server closed the connection within the bound.
    bool waitForClose(std::chrono::seconds bound = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!receiveSome()) {
                return _closedByPeer;
            }
        }
        return false;
    }

    // True once needle is among the bytes received and not yet read;
    // between runs before each wait for bytes (another client's doings).
    bool waitFor(const std::string& needle, std::chrono::seconds bound = std::chrono::seconds(20),
                 const std::function<void()>& between = {})
    {
        return waitUntil([&needle](const std::string& received) { return received.find(needle) != std::string::npos; },
                         bound, between);
    }

    // True once done holds for the bytes received and not yet read.
    bool waitUntil(const std::function<bool(const std::string&)>& done,
                   std::chrono::seconds bound = std::chrono::seconds(20), const std::function<void()>& between = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!done(_buffer)) {
            if (between) {
                between();
            }
            if (std::chrono::steady_clock::now() > deadline || !receiveSome()) {
                return false;
            }
        }
        return true;
    }

    // Sends what the socket takes now, without waiting: the count taken,
    // 0 when it takes nothing now, -1 once the connection failed.
    ssize_t sendSome(const char* bytes, size_t length)
    {
        const ssize_t n = ::send(_descriptor, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        }
        return n;
    }

    // True once at least length bytes are received and not yet read.
    bool waitForLength(size_t length, std::chrono::seconds bound = std::chrono::seconds(20))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (_buffer.size() < length) {
            if (std::chrono::steady_clock::now() > deadline || !receiveSome()) {
                return false;
            }
        }
        return true;
    }

    // Everything received and not yet read, which is then forgotten.
    std::string take()
    {
        std::string all;
        all.swap(_buffer);
        return all;
    }

    const std::string& received() const { return _buffer; }

    // Whether waiting steps the main thread's scheduler (on by default).
    void setStepping(bool stepping) { _stepping = stepping; }

private:
    // Waits briefly for bytes, stepping the main thread's scheduler between
    // waits; false when the peer closed or the socket failed.
    bool receiveSome()
    {
        if (_stepping) {
            Director::getInstance()->getScheduler()->update(0);
        }
        pollfd watched{_descriptor, POLLIN, 0};
        if (::poll(&watched, 1, 20) <= 0) {
            return true;
        }
        char chunk[4096];
        const ssize_t n = ::recv(_descriptor, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // A server that closes with input of ours unread resets.
            _closedByPeer = n == 0 || errno == ECONNRESET;
            return false;
        }
        _buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int _descriptor = -1;
    bool _connected = false;
    bool _closedByPeer = false;
    bool _stepping = true;
    std::string _buffer;
};

} // namespace kite::test
