// The console object: its life, the network thread with its clients, and
// the forwarding of log lines.
#include "console/Console.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "console/ConsoleClients.h"
#include "console/ConsoleSocket.h"
#include "console/ConsoleUpload.h"
#include "platform/FileUtils.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kite {

namespace {

constexpr int kPollMilliseconds = 1000;
constexpr size_t kReadPiece = 4096;
// The key under which log texts pass the send guard: no client's descriptor.
constexpr int kEveryClient = -1;
constexpr const char* kAlreadyStarted = "Console already started. 'stop' it before calling 'listen' again";

void sendText(int descriptor, const std::string& text)
{
    ConsoleUtility::sendText(descriptor, text.data(), text.size(), 0);
}

} // namespace

Console::Console() : _clients(std::make_shared<ConsoleClients>())
{
    registerCommands();
    addLogListener(this);
}

Console::~Console()
{
    removeLogListener(this);
    stop();
}

bool Console::listenOnTCP(int port)
{
    const ConsoleSocket::Listening listening = ConsoleSocket::listenOnLoopback(port, _listenAddress);
    if (listening.descriptor < 0) {
        return false;
    }
    if (_running) {
        ConsoleSocket::close(listening.descriptor);
        log("%s", kAlreadyStarted);
        return false;
    }
    return start(listening.descriptor, listening.ipv6);
}

bool Console::listenOnSocket(int descriptor)
{
    if (_running) {
        log("%s", kAlreadyStarted);
        return false;
    }
    return start(descriptor, _ipv6);
}

bool Console::start(int descriptor, bool ipv6)
{
    _listeningDescriptor = descriptor;
    _ipv6 = ipv6;
    _scheduler = Director::getInstance()->getScheduler();
    if (_scheduler) {
        _scheduler->retain();
    }
    std::string writable = FileUtils::getInstance()->getWritablePath();
    if (!writable.empty() && writable.back() != '/') {
        writable.push_back('/');
    }
    _uploadFolder = writable.empty() ? std::string() : writable + ConsoleUpload::kFolderName + "/";
    ConsoleSocket::setNonBlocking(descriptor);
    _endRequested = false;
    _running = true;
    _networkThread = std::thread(&Console::networkLoop, this);
    return true;
}

void Console::stop()
{
    if (!_running) {
        return;
    }
    _endRequested = true;
    _clients->wake();
    _networkThread.join();
    {
        std::lock_guard<std::mutex> lock(_pendingMutex);
        _pendingTexts.clear();
    }
    if (_scheduler) {
        _scheduler->release();
        _scheduler = nullptr;
    }
}

int Console::getPort() const { return _running ? ConsoleSocket::localPort(_listeningDescriptor) : 0; }

void Console::addCommand(const Command& command) { Command::store(_commands, command); }

void Console::addSubCommand(const std::string& commandName, const Command& subCommand)
{
    if (Command* command = findCommand(commandName)) {
        command->addSubCommand(subCommand);
    }
}

void Console::addSubCommand(Command& command, const Command& subCommand) { command.addSubCommand(subCommand); }

Console::Command* Console::findCommand(const std::string& name) const
{
    const auto found = _commands.find(name);
    return found == _commands.end() ? nullptr : found->second.get();
}

Console::Command* Console::findSubCommand(const std::string& commandName, const std::string& subCommandName) const
{
    const Command* command = findCommand(commandName);
    return command ? command->findSubCommand(subCommandName) : nullptr;
}

Console::Command* Console::findSubCommand(const Command& command, const std::string& subCommandName) const
{
    return command.findSubCommand(subCommandName);
}

void Console::removeCommand(const std::string& name) { _commands.erase(name); }

void Console::removeSubCommand(const std::string& commandName, const std::string& subCommandName)
{
    if (Command* command = findCommand(commandName)) {
        command->removeSubCommand(subCommandName);
    }
}

void Console::removeSubCommand(Command& command, const std::string& subCommandName)
{
    command.removeSubCommand(subCommandName);
}

void Console::forwardLogText(const std::string& text)
{
    if (!_forwardLog) {
        return;
    }
    // Checked under the lock that stop() clears the texts under, so no line
    // outlives a stop.
    std::lock_guard<std::mutex> lock(_pendingMutex);
    if (_running) {
        _pendingTexts.push_back(text);
        _clients->wake();
    }
}

void Console::logLine(const std::string& line) { forwardLogText(line); }

void Console::networkLoop()
{
    constexpr size_t kFirstClient = 2;
    while (!_endRequested) {
        const std::vector<ConsoleClients::Watch> clients = _clients->watches();
        std::vector<pollfd> watched{{_listeningDescriptor, POLLIN, 0}, {_clients->wakeDescriptor(), POLLIN, 0}};
        for (const ConsoleClients::Watch& client : clients) {
            const short events = static_cast<short>((client.reading ? POLLIN : 0) | (client.writing ? POLLOUT : 0));
            watched.push_back({client.descriptor, events, 0});
        }
        const int ready = ::poll(watched.data(), watched.size(), kPollMilliseconds);
        if (ready < 0 && errno != EINTR) {
            log("Abnormal error in poll()\n");
        }
        if (ready > 0) {
            if (watched[1].revents & POLLIN) {
                _clients->clearWake();
            }
            if (watched[0].revents & POLLIN) {
                acceptClient();
            }
            for (size_t i = kFirstClient; i < watched.size(); ++i) {
                const ConsoleClients::Watch& client = clients[i - kFirstClient];
                if (client.reading && (watched[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    readClient(sessionOf(client.id));
                }
            }
        }
        queuePendingTexts();
        _clients->sendWaiting();
        for (ConsoleClients::Id id : _clients->closeEnded()) {
            std::erase_if(_sessions, [id](const std::unique_ptr<ConsoleSession>& session) { return session->id == id; });
        }
    }
    _clients->closeAll();
    _sessions.clear();
    ConsoleSocket::close(_listeningDescriptor);
    _listeningDescriptor = -1;
    _running = false;
}

ConsoleSession& Console::sessionOf(uint64_t id)
{
    return **std::find_if(_sessions.begin(), _sessions.end(),
                          [id](const std::unique_ptr<ConsoleSession>& session) { return session->id == id; });
}

void Console::acceptClient()
{
    const int client = ConsoleSocket::accept(_listeningDescriptor, _ipv6);
    if (client < 0) {
        return;
    }
    const ConsoleClients::Id id = _clients->add(client);
    _sessions.push_back(std::make_unique<ConsoleSession>(id, client));
    _clients->queue(id, Utility::getPrompt());
}

// One read a pass, of what the socket holds now: a client that sends much
// takes turns with the others.
void Console::readClient(ConsoleSession& session)
{
    char bytes[kReadPiece];
    const ssize_t got = ::recv(session.descriptor, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            _clients->drop(session.id);
        }
        return;
    }
    if (got == 0) {
        endInput(session);
    } else {
        serveInput(session, bytes, static_cast<size_t>(got));
    }
    if (!session.output.empty()) {
        _clients->queue(session.id, session.output);
        session.output.clear();
    }
    if (got == 0 || session.left) {
        _clients->finish(session.id);
    }
}

// Taken without waiting, so that a busy logger never holds up the clients.
void Console::queuePendingTexts()
{
    std::vector<std::string> texts;
    {
        std::unique_lock<std::mutex> lock(_pendingMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        texts.swap(_pendingTexts);
    }
    if (texts.empty()) {
        return;
    }
    // Through the send guard: a text that is the prompt is not sent.
    std::string all;
    {
        const ConsoleReplyCapture capture(kEveryClient, &all);
        for (const std::string& text : texts) {
            sendText(kEveryClient, text);
        }
    }
    _clients->queueToAll(all);
}

void Console::postWork(std::function<void()> work)
{
    if (_scheduler) {
        _scheduler->postToMainThread(std::move(work));
    }
}

void Console::postReply(int descriptor, std::function<std::string()> work)
{
    if (!_serving) {
        return;
    }
    postWork([clients = _clients, id = _serving->id, descriptor, work = std::move(work)] {
        if (!clients->isServed(id)) {
            return;
        }
        std::string text;
        {
            const std::string reply = work();
            const ConsoleReplyCapture capture(descriptor, &text);
            if (!reply.empty()) {
                sendText(descriptor, reply);
            }
            Utility::sendPrompt(descriptor);
        }
        clients->queue(id, text);
    });
}

} // namespace kite
