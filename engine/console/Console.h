#pragma once

#include "base/Ref.h"
#include "console/ConsoleCommand.h"
#include "console/ConsoleUtility.h"
#include "console/Log.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kite {

class ConsoleClients;
struct ConsoleSession;
class Node;
class Scheduler;

// The debug console: a line-oriented text command server over TCP on the
// loopback address, run on a network thread of its own. The director builds
// one without starting it; a test or a person debugging calls listenOnTCP.
// Commands that touch engine state run on the main thread through the
// scheduler, which queues their replies. The network thread serves every
// client without waiting on any: its sockets never block, and what a client
// does not read waits in that client's bounded queue. It serves 16 clients
// at most: one more is told so in a line and closed.
class Console : public Ref, private LogListener {
public:
    using Command = ConsoleCommand;
    using Utility = ConsoleUtility;

    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Main thread. Listens on a loopback address (port 0 picks a free one)
    // and starts the network thread; false when nothing binds or the
    // console already runs.
    bool listenOnTCP(int port);
    // Main thread. Serves a socket that already listens.
    bool listenOnSocket(int descriptor);
    // Main thread. Ends the network thread, closes every socket and drops
    // the log lines not yet sent.
    void stop();
    bool isRunning() const { return _running.load(); }
    // The port the console listens on, 0 when it does not.
    int getPort() const;

    void addCommand(const Command& command);
    void addSubCommand(const std::string& commandName, const Command& subCommand);
    void addSubCommand(Command& command, const Command& subCommand);
    Command* findCommand(const std::string& name) const;
    Command* findSubCommand(const std::string& commandName, const std::string& subCommandName) const;
    Command* findSubCommand(const Command& command, const std::string& subCommandName) const;
    void removeCommand(const std::string& name);
    void removeSubCommand(const std::string& commandName, const std::string& subCommandName);
    void removeSubCommand(Command& command, const std::string& subCommandName);

    // Any thread. Queues a copy of one log line for the clients while
    // forwarding is on and the server runs.
    void forwardLogText(const std::string& text);
    bool isForwardingLog() const { return _forwardLog.load(); }

    // A numeric loopback address for listenOnTCP; empty means every
    // loopback address.
    void setListenAddress(const std::string& address) { _listenAddress = address; }
    bool listensOnIPv6() const { return _ipv6; }

    virtual char getCommandSeparator() const { return _commandSeparator; }
    virtual void setCommandSeparator(char separator) { _commandSeparator = separator; }

    // The network thread's. Runs what the client's bytes complete: lines
    // end at a line feed or after 511 bytes (the rest is the next line), and
    // a line beginning "upload " is an upload transfer. Replies gather in
    // the session's output. While the client's work waiting on the main
    // thread is at its bound, the rest of its input waits in the session.
    void serveInput(ConsoleSession& session, const char* bytes, size_t length);
    // The client's input ended: its unfinished line or upload ends there,
    // once what waits has been served.
    void endInput(ConsoleSession& session);

    static void printCommandList(int descriptor, const Command::Table& table, const std::string& heading)
    {
        Command::printList(descriptor, table, heading);
    }

    // The moves of a swipe from (x1, y1) to (x2, y2), end points excluded:
    // one unit steps along the longer axis, constant steps along the other;
    // a swipe longer than kMaxSwipeMoves + 1 units moves kMaxSwipeMoves
    // times, spaced evenly.
    static constexpr int kMaxSwipeMoves = 256;
    static constexpr size_t kMaxClients = 16;
    static std::vector<std::pair<float, float>> swipeMoves(float x1, float y1, float x2, float y2);

private:
    void logLine(const std::string& line) override;
    bool start(int descriptor, bool ipv6);
    void networkLoop();
    void acceptClient();
    // The session of a client the network thread serves.
    ConsoleSession& sessionOf(uint64_t id);
    void readClient(ConsoleSession& session);
    void queuePendingTexts();
    // Serves what waits in the session while the main thread has room for
    // its work, then its input's end.
    void serveWaiting(ConsoleSession& session);
    bool holdsInput(const ConsoleSession& session) const;
    // Hands the session's replies to its client, and finishes a client that
    // left, or whose input ended and whose work has all answered.
    void flushSession(ConsoleSession& session);
    void takeByte(ConsoleSession& session, char byte);
    void runLine(ConsoleSession& session);
    // Runs the session's commands left, until an upload takes the input
    // that follows, then sends the prompt.
    void runCommands(ConsoleSession& session);
    void endUpload(ConsoleSession& session);
    // The error text of a failed command, empty when it ran.
    std::string runCommand(int descriptor, std::string text);

    // Runs work on the main thread, then queues what it answers (when not
    // empty) and the prompt, while the client being served is still there.
    // Both count toward the bound of the client being served.
    void postReply(int descriptor, std::function<std::string()> work);
    void postWork(std::function<void()> work);

    void registerCommands();
    void commandAllocator(int descriptor, const std::string& arguments);
    void commandConfig(int descriptor, const std::string& arguments);
    void commandDebugmsg(int descriptor, const std::string& arguments);
    void commandDebugmsgSubCommandOnOff(int descriptor, const std::string& arguments);
    void commandDirectorSubCommandPause(int descriptor, const std::string& arguments);
    void commandDirectorSubCommandResume(int descriptor, const std::string& arguments);
    void commandDirectorSubCommandStop(int descriptor, const std::string& arguments);
    void commandDirectorSubCommandStart(int descriptor, const std::string& arguments);
    void commandDirectorSubCommandEnd(int descriptor, const std::string& arguments);
    void commandExit(int descriptor, const std::string& arguments);
    void commandFileutils(int descriptor, const std::string& arguments);
    void commandFileutilsSubCommandFlush(int descriptor, const std::string& arguments);
    void commandFps(int descriptor, const std::string& arguments);
    void commandFpsSubCommandOnOff(int descriptor, const std::string& arguments);
    void commandHelp(int descriptor, const std::string& arguments);
    void commandProjection(int descriptor, const std::string& arguments);
    void commandProjectionSubCommand2d(int descriptor, const std::string& arguments);
    void commandProjectionSubCommand3d(int descriptor, const std::string& arguments);
    void commandResolution(int descriptor, const std::string& arguments);
    void commandResolutionSubCommandEmpty(int descriptor, const std::string& arguments);
    void commandScenegraph(int descriptor, const std::string& arguments);
    void commandTextures(int descriptor, const std::string& arguments);
    void commandTexturesSubCommandFlush(int descriptor, const std::string& arguments);
    void commandTouchSubCommandTap(int descriptor, const std::string& arguments);
    void commandTouchSubCommandSwipe(int descriptor, const std::string& arguments);
    void commandUpload(int descriptor);
    void commandVersion(int descriptor, const std::string& arguments);
    void postTouches(const std::vector<std::pair<float, float>>& points);

    char _commandSeparator = '|';
    int _listeningDescriptor = -1;
    std::shared_ptr<ConsoleClients> _clients;
    std::thread _networkThread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endRequested{false};
    bool _ipv6 = false;
    Command::Table _commands;
    std::atomic<bool> _forwardLog{false};
    std::mutex _pendingMutex;
    std::vector<std::string> _pendingTexts;
    std::atomic<intptr_t> _touchId{0};
    std::string _listenAddress;
    // Taken on the main thread when the server starts.
    Scheduler* _scheduler = nullptr;
    std::string _uploadFolder;
    // The network thread's: every client's session, and the one whose
    // input runs now (null outside serveInput).
    std::vector<std::unique_ptr<ConsoleSession>> _sessions;
    ConsoleSession* _serving = nullptr;
    // While accept fails for want of descriptors, new clients wait in the
    // listening queue until then.
    std::chrono::steady_clock::time_point _acceptResumes{};
};

} // namespace kite
