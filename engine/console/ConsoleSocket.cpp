/*
 * Opens the console's listening socket on a loopback address and takes clients from it. Listening
 * runs in steps: the resolver lists candidate addresses, each is checked to be loopback before it
 * is bound, and the first that binds is logged and returned with its address family. The caller
 * hands that family back to accept, which sizes the peer address by it. Nothing is kept between
 * calls, so whoever receives a descriptor must close it.
 */
#include "console/ConsoleSocket.h"

#include "console/Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace kite {

namespace {

constexpr int kBacklog = 50;

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// The returned pointer owns the resolver's list and frees it with freeaddrinfo. After an error it
// is null, so callers check the error before they walk the list.
AddressList lookUp(const char* host, const std::string& service, int flags, int* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    *error = getaddrinfo(host, service.c_str(), &hints, &found);
    return AddressList(*error == 0 ? found : nullptr, freeaddrinfo);
}

bool isLoopback(const addrinfo& entry)
{
    if (entry.ai_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry.ai_addr);
        // The address is in network order, so it is swapped before the shift leaves its first
        // octet: 0x7F000001 >> 24 is 127. The whole 127 block therefore counts as loopback, while
        // IPv6 has just one such address.
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (entry.ai_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry.ai_addr);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

void logListening(const addrinfo& entry, int descriptor)
{
    char text[INET6_ADDRSTRLEN] = {};
    // The port is read back from the socket, since a request for port 0 lets the system choose
    // one.
    const int port = ConsoleSocket::localPort(descriptor);
    if (entry.ai_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry.ai_addr);
        if (inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) {
            log("Console: IPV6 server is listening on [%s]:%d", text, port);
            return;
        }
    } else {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry.ai_addr);
        if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) {
            log("Console: IPV4 server is listening on %s:%d", text, port);
            return;
        }
    }
    perror("inet_ntop");
}

int bindAndListen(const addrinfo& entry)
{
    const int descriptor = ::socket(entry.ai_family, entry.ai_socktype | SOCK_CLOEXEC, entry.ai_protocol);
    if (descriptor < 0) {
        return -1;
    }
    const int on = 1;
    // Without this option a restart could fail to bind while connections of the previous run
    // linger in TIME_WAIT.
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(descriptor, entry.ai_addr, entry.ai_addrlen) != 0 || ::listen(descriptor, kBacklog) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

ConsoleSocket::Listening ConsoleSocket::listenOnLoopback(int port, const std::string& address)
{
    const std::string service = std::to_string(port);
    int error = 0;
    // Without a host and without the passive flag the resolver gives the
    // loopback addresses; a named host must be numeric and loopback.
    AddressList addresses = address.empty() ? lookUp(nullptr, service, AI_NUMERICSERV, &error)
                                            : lookUp(address.c_str(), service, AI_NUMERICSERV | AI_NUMERICHOST, &error);
    if (error != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s\n", service.c_str(), gai_strerror(error));
        return {};
    }
    for (const addrinfo* entry = addresses.get(); entry; entry = entry->ai_next) {
        // An entry that is not loopback ends the whole attempt, while one that merely fails to
        // bind lets the next entry try.
        if (!isLoopback(*entry)) {
            log("Console: %s is not a loopback address; the console listens on loopback only", address.c_str());
            return {};
        }
        const int descriptor = bindAndListen(*entry);
        if (descriptor >= 0) {
            logListening(*entry, descriptor);
            return {descriptor, entry->ai_family == AF_INET6};
        }
    }
    perror("net_listen:");
    return {};
}

int ConsoleSocket::accept(int listening, bool ipv6)
{
    sockaddr_storage peer{};
    socklen_t length = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    // The flags are set as the client is accepted, because on Linux it does not inherit
    // non-blocking mode from the listening socket.
    const int descriptor =
        ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return descriptor < 0 ? -1 : descriptor;
}

void ConsoleSocket::setNonBlocking(int descriptor)
{
    // The present flags are read first so that adding O_NONBLOCK keeps them. A failed read gives
    // -1, which has every bit set and must not be written back.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
}

int ConsoleSocket::localPort(int descriptor)
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        return 0;
    }
    if (local.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
}

void ConsoleSocket::close(int descriptor)
{
    // A negative descriptor is ignored, so the -1 of a failed listen or accept can be passed here.
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

} // namespace kite
