#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kite {

// The connected clients of one console and the text waiting to be sent to
// each. Only the console's thread touches the sockets, and never waits on
// one; other threads (the replies posted to the main thread, the log) only
// queue text, which wakes that thread, so a client that stops reading holds
// up nobody. A client is known by an id never used again, so a late reply
// cannot reach a newer client that got the same descriptor.
class ConsoleClients {
public:
    using Id = uint64_t;

    // A client with more than this waiting to be sent reads too little of
    // what it asks for: the next text queued for it drops it instead.
    static constexpr size_t kMaxWaitingBytes = size_t(1) << 20;
    // The most work one client's commands may have waiting on the main
    // thread; its further input waits until some has answered.
    static constexpr size_t kMaxWaitingWork = 64;

    // What poll watches for one client.
    struct Watch {
        Id id;
        int descriptor;
        bool reading;
        bool writing;
    };

    // Without its wake-up descriptor the console's thread would learn of
    // queued text only at its next poll timeout: the console then does not
    // start (wakeError says why).
    ConsoleClients();
    ~ConsoleClients();
    bool canWake() const { return _wake >= 0; }
    int wakeError() const { return _wakeError; }
    ConsoleClients(const ConsoleClients&) = delete;
    ConsoleClients& operator=(const ConsoleClients&) = delete;

    // Any thread. Appends text to what waits for the client and wakes the
    // console's thread, or drops a client over the bound. False when the
    // client is not (or no longer) served.
    bool queue(Id id, const std::string& text);
    // Any thread. Queues text for every client served.
    void queueToAll(const std::string& text);
    // Any thread. Whether text queued now still reaches the client.
    bool isServed(Id id) const;
    // Any thread. Makes poll on the console's thread return.
    void wake() const;
    // Any thread. Work posted to the main thread for the client, and its
    // answer (which wakes the console's thread); the count waiting.
    void workPosted(Id id);
    void workAnswered(Id id);
    size_t waitingWork(Id id) const;

    // The console's thread from here on.
    Id add(int descriptor);
    // Nothing more is read from or queued for the client (it left, or its
    // input ended); it is closed once what waits has been sent.
    void finish(Id id);
    // The client goes at once (its socket failed).
    void drop(Id id);
    // Every client, watched for reading until it is finished and for
    // writing while text waits for it.
    std::vector<Watch> watches() const;
    // Sends to each client what its socket takes now; a failed send drops
    // its client.
    void sendWaiting();
    // Closes the dropped clients and the finished ones with nothing left to
    // send, and returns their ids.
    std::vector<Id> closeEnded();
    void closeAll();
    // Readable after a queue or a wake; clearWake reads it empty.
    int wakeDescriptor() const { return _wake; }
    void clearWake() const;

private:
    struct Client {
        Id id;
        int descriptor;
        std::string waiting;
        bool finished = false;
        bool dropped = false;
        size_t waitingWork = 0;
    };

    Client* find(Id id);
    const Client* find(Id id) const;
    // Under the lock: true when the text was queued.
    bool queueLocked(Client& client, const std::string& text);

    mutable std::mutex _mutex;
    std::vector<Client> _clients;
    Id _lastId = 0;
    int _wake = -1;
    int _wakeError = 0;
};

} // namespace kite
