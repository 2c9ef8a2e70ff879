#pragma once

#include <string>

namespace kite {

// The few socket calls the console needs, over POSIX TCP sockets.
struct ConsoleSocket {
    struct Listening {
        int descriptor = -1;
        bool ipv6 = false;
    };

    // Binds the first loopback address that takes the port (IPv4 or IPv6)
    // and listens on it. A non-empty address must be a numeric loopback
    // address. Failures are written out; the descriptor is then -1.
    static Listening listenOnLoopback(int port, const std::string& address);
    // A new client whose reads and writes never wait, or -1.
    static int accept(int listening, bool ipv6);
    // Makes accept on a listening socket never wait: a peer that gives up
    // between poll and accept leaves nothing to take.
    static void setNonBlocking(int descriptor);
    // The local port the socket is bound to, or 0.
    static int localPort(int descriptor);
    static void close(int descriptor);
};

} // namespace kite
