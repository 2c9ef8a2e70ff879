/*
 * Opens a TCP connection by trying a host's resolved addresses one after another, and writes whole
 * buffers to it. connectWithin hands back a blocking descriptor or -1, which connect stores; open
 * says whether there is a descriptor to write to and close. The time-out is applied while
 * connecting, so changing it later leaves an open connection as it was.
 */
#include "services/TcpSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connects a fresh socket to one address, waiting at most timeoutMs.
int connectWithin(const addrinfo& address, int timeoutMs)
{
    const int fd = ::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL, 0);
    bool connected = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    if (connected && ::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        connected = false;
        if (errno == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            // POLLOUT marks the end of the attempt, whether it worked or not, and SO_ERROR tells
            // the two apart. A poll that times out returns 0 and one that fails returns -1; both
            // count as not connected.
            connected = ::poll(&waiting, 1, timeoutMs) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }
    // Writes block again, each bounded by the same time-out.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // A time-out of 1500 ms makes the limit 1 s and 500000 microseconds.
    if (connected)
        connected =
            ::fcntl(fd, F_SETFL, flags) == 0 && ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
    if (!connected) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TcpSocket::~TcpSocket() { close(); }

bool TcpSocket::connect(const std::string& host, int port)
{
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_ADDRCONFIG | AI_V4MAPPED;
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &results) != 0)
        return false;
    for (const addrinfo* address = results; address && !open; address = address->ai_next) {
        if (address->ai_family != AF_INET && address->ai_family != AF_INET6)
            continue;
        // A failed try leaves -1 here and open false, so the loop moves on.
        descriptor = connectWithin(*address, timeoutMs);
        open = descriptor >= 0;
    }
    ::freeaddrinfo(results);
    return open;
}

int TcpSocket::send(const void* bytes, size_t length)
{
    if (!open)
        return -1;
    if (!bytes || length == 0)
        return 0;
    const auto* next = static_cast<const char*>(bytes);
    size_t left = length;
    while (left > 0) {
        const ssize_t written = ::send(descriptor, next, left, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        // The kernel may take only part: if it takes 600 of 1000 bytes, the next round sends the
        // last 400.
        next += written;
        left -= static_cast<size_t>(written);
    }
    return static_cast<int>(length);
}

void TcpSocket::close()
{
    if (open)
        ::close(descriptor);
    open = false;
    descriptor = -1;
}
