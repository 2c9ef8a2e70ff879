#pragma once

#include <cstddef>
#include <string>

// A small blocking TCP client: one connection at a time, write only.
// Connecting gives up after the time-out, and a write to a peer that has
// gone fails with an error instead of raising SIGPIPE.
class TcpSocket {
public:
    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Closes an open connection, then tries each address of host in turn
    // (IPv4 and IPv6) until one connects within the time-out.
    bool connect(const std::string& host, int port);
    // Writes all bytes: the length, 0 for nothing to write, -1 when closed
    // or when a write fails (or stalls past the time-out).
    int send(const void* bytes, size_t length);
    void close();
    bool isOpen() const { return open; }

    void setTimeoutMs(int milliseconds) { timeoutMs = milliseconds; }

private:
    bool open = false;
    int descriptor = -1;
    int timeoutMs = 3000;
};
