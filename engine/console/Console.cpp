// The console object: its life, the network thread, the line protocol and
// the forwarding of log lines.
#include "console/Console.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "console/ConsoleClients.h"
#include "console/ConsoleSocket.h"
#include "console/ConsoleUpload.h"
#include "platform/FileUtils.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

namespace kite {

namespace {

constexpr int kPollMilliseconds = 1000;
constexpr size_t kLineBuffer = 512;
constexpr size_t kLinePrefix = 6;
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
    }
}

void Console::logLine(const std::string& line) { forwardLogText(line); }

void Console::networkLoop()
{
    while (!_endRequested) {
        const std::vector<int> clients = _clients->list();
        std::vector<pollfd> watched;
        watched.push_back({_listeningDescriptor, POLLIN, 0});
        for (int client : clients) {
            watched.push_back({client, POLLIN, 0});
        }
        const int ready = ::poll(watched.data(), watched.size(), kPollMilliseconds);
        if (ready < 0 && errno != EINTR) {
            log("Abnormal error in poll()\n");
        }
        if (ready > 0) {
            if (watched[0].revents & POLLIN) {
                acceptClient();
            }
            std::vector<int> leaving;
            for (size_t i = 1; i < watched.size(); ++i) {
                if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
                const int client = watched[i].fd;
                const int waiting = ConsoleSocket::bytesWaiting(client);
                if (waiting < 0) {
                    log("Abnormal error in ioctl()\n");
                    break;
                }
                if (waiting == 0 || !serveClient(client)) {
                    leaving.push_back(client);
                }
            }
            for (int client : leaving) {
                _clients->close(client);
            }
        }
        sendPendingTexts();
    }
    _clients->closeAll();
    ConsoleSocket::close(_listeningDescriptor);
    _listeningDescriptor = -1;
    _running = false;
}

void Console::acceptClient()
{
    const int client = ConsoleSocket::accept(_listeningDescriptor, _ipv6);
    if (client < 0) {
        return;
    }
    _clients->add(client);
    Utility::sendPrompt(client);
}

// Taken without waiting, and sent outside the lock, so that neither a busy
// logger nor a slow client holds up the other.
void Console::sendPendingTexts()
{
    std::vector<std::string> texts;
    {
        std::unique_lock<std::mutex> lock(_pendingMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        texts.swap(_pendingTexts);
    }
    const std::vector<int> clients = _clients->list();
    for (const std::string& text : texts) {
        for (int client : clients) {
            sendText(client, text);
        }
    }
}

bool Console::serveClient(int descriptor)
{
    char buffer[kLineBuffer] = {};
    bool more = false;
    const ssize_t first = Utility::readUpTo(descriptor, buffer, kLinePrefix, &more);
    if (first < 0) {
        return false;
    }
    if (more && std::memcmp(buffer, "upload", kLinePrefix) == 0) {
        char blank = 0;
        if (Utility::readUpTo(descriptor, &blank, 1, &more) >= 0 && blank == ' ') {
            commandUpload(descriptor);
        } else {
            sendText(descriptor, "upload: invalid args! Type 'help' for options\n");
        }
        Utility::sendPrompt(descriptor);
        return true;
    }
    std::string line(buffer, static_cast<size_t>(first));
    if (more) {
        char* rest = buffer + first;
        if (Utility::readLine(descriptor, rest, kLineBuffer - static_cast<size_t>(first)) < 0) {
            Utility::sendPrompt(descriptor);
            sendText(descriptor, "Unknown error!\n");
            return false;
        }
        line.append(rest);
    }
    _clientClosed = false;
    for (std::string& command : Utility::split(line, _commandSeparator)) {
        const std::string error = runCommand(descriptor, Utility::trim(command));
        if (_clientClosed) {
            return true;
        }
        if (!error.empty()) {
            sendText(descriptor, error);
            break;
        }
    }
    Utility::sendPrompt(descriptor);
    return true;
}

std::string Console::runCommand(int descriptor, std::string text)
{
    std::vector<std::string> words = Utility::split(text, ' ');
    if (words.empty()) {
        return "Unknown command. Type 'help' for options\n";
    }
    const Command* command = findCommand(Utility::trim(words[0]));
    if (!command) {
        return "Unknown command " + text + ". Type 'help' for options\n";
    }
    std::string arguments;
    for (size_t i = 1; i < words.size(); ++i) {
        arguments += (i > 1 ? " " : "") + Utility::trim(words[i]);
    }
    command->dispatch(descriptor, arguments);
    return {};
}

void Console::postWork(std::function<void()> work)
{
    if (_scheduler) {
        _scheduler->postToMainThread(std::move(work));
    }
}

void Console::postReply(int descriptor, std::function<std::string()> work)
{
    postWork([clients = _clients, descriptor, work = std::move(work)] {
        const std::string reply = work();
        clients->sendIfConnected(descriptor, [&] {
            if (!reply.empty()) {
                sendText(descriptor, reply);
            }
            Utility::sendPrompt(descriptor);
        });
    });
}

} // namespace kite
