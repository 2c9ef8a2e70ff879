// The console object: its life, the network thread with its clients, and
// the forwarding of log lines.
#include "console/Console.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "console/ConsoleClients.h"
#include "console/ConsoleSession.h"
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

// The longest one poll sleeps, so the loop looks at its end flag at least this often even if no
// wake-up comes.
constexpr int kPollMilliseconds = 1000;
// How long new clients wait after accept found no descriptor free: polling
// the listening socket meanwhile would find it ready at once, for ever.
constexpr std::chrono::milliseconds kAcceptBackOff{250};

// The most taken from one client in one read, which bounds its share of a pass.
constexpr size_t kReadPiece = 4096;
// The key under which log texts pass the send guard: no client's descriptor.
constexpr int kEveryClient = -1;
constexpr const char* kAlreadyStarted = "Console already started. 'stop' it before calling 'listen' again";

// EMFILE is the process's limit and ENFILE the system's. The two memory errors are treated alike,
// because retrying at once would not help there either.
bool outOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Work posted to the main thread for a client, counted until it is done
// with or dropped unrun.
struct ConsoleWorkTicket {
    // The constructor counts the work and the destructor uncounts it, so the count is right even
    // if the scheduler destroys the work without running it. Copying is deleted because a copy
    // would uncount the same work twice.
    ConsoleWorkTicket(std::shared_ptr<ConsoleClients> owner, uint64_t client) : clients(std::move(owner)), id(client)
    {
        clients->workPosted(id);
    }
    ~ConsoleWorkTicket() { clients->workAnswered(id); }
    ConsoleWorkTicket(const ConsoleWorkTicket&) = delete;
    ConsoleWorkTicket& operator=(const ConsoleWorkTicket&) = delete;

    std::shared_ptr<ConsoleClients> clients;
    uint64_t id;
};

} // namespace

Console::Console() : _clients(std::make_shared<ConsoleClients>())
{
    registerCommands();
    addLogListener(this);
}

Console::~Console()
{
    // Unregistered first, so that no new log line is directed at a console being torn down. The
    // stop then joins the thread, since destroying a joinable std::thread terminates the process.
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
        // The new socket was bound before this check, so it has to be closed here or its
        // descriptor would leak.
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

// Takes over the descriptor: it is closed here on failure, otherwise by the network thread as it
// ends.
bool Console::start(int descriptor, bool ipv6)
{
    if (!_clients->canWake()) {
        log("Console: not started: no wake-up descriptor for the console's thread (eventfd: %s)",
            std::strerror(_clients->wakeError()));
        ConsoleSocket::close(descriptor);
        return false;
    }
    _listeningDescriptor = descriptor;
    _ipv6 = ipv6;
    _scheduler = Director::getInstance()->getScheduler();
    // The retained reference keeps the scheduler alive for postWork on the network thread; stop()
    // gives it back after the join.
    if (_scheduler) {
        _scheduler->retain();
    }
    std::string writable = FileUtils::getInstance()->getWritablePath();
    if (!writable.empty() && writable.back() != '/') {
        writable.push_back('/');
    }
    // A writable path "/data/app" first gains its slash, then the folder name and another slash.
    // An empty path leaves the upload folder empty instead of making a relative one.
    _uploadFolder = writable.empty() ? std::string() : writable + ConsoleUpload::kFolderName + "/";
    ConsoleSocket::setNonBlocking(descriptor);
    // Both flags are set before the thread exists. Set afterwards, they could overwrite a stop
    // request or the false that the thread stores when it ends.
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
    // The flag goes up before the wake, so the woken loop finds it set instead of sleeping again.
    _endRequested = true;
    _clients->wake();
    _networkThread.join();
    {
        std::lock_guard<std::mutex> lock(_pendingMutex);
        _pendingTexts.clear();
    }
    // Only after the join, because the network thread uses the scheduler until it ends.
    if (_scheduler) {
        _scheduler->release();
        _scheduler = nullptr;
    }
}

int Console::getPort() const
{
    // Asks the socket itself, so after listening on port 0 this gives the port the system picked.
    return _running ? ConsoleSocket::localPort(_listeningDescriptor) : 0;
}

void Console::addCommand(const Command& command)
{
    Command::store(_commands, command);
}

void Console::addSubCommand(const std::string& commandName, const Command& subCommand)
{
    if (Command* command = findCommand(commandName)) {
        command->addSubCommand(subCommand);
    }
}

void Console::addSubCommand(Command& command, const Command& subCommand)
{
    command.addSubCommand(subCommand);
}

Console::Command* Console::findCommand(const std::string& name) const
{
    // The table keeps ownership: the pointer must not be used once the command has been removed.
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

void Console::removeCommand(const std::string& name)
{
    _commands.erase(name);
}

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
    // Read before taking the lock, so that logging with forwarding off costs no locking.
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

void Console::logLine(const std::string& line)
{
    forwardLogText(line);
}

// Each pass polls a snapshot of the clients, accepts and reads, serves held input, queues log
// texts, sends, and lastly removes ended clients. Sessions are erased only at the end of a pass,
// so each id in the snapshot still has its session while the pass runs.
void Console::networkLoop()
{
    const ConsoleThreadMark mark;
    constexpr size_t kFirstClient = 2;
    while (!_endRequested) {
        const std::vector<ConsoleClients::Watch> clients = _clients->watches();
        const auto now = std::chrono::steady_clock::now();
        const bool accepting = now >= _acceptResumes;
        // poll ignores a negative descriptor, so during the accept back-off slot 0 stays in place
        // and the clients still begin at index 2.
        std::vector<pollfd> watched{{accepting ? _listeningDescriptor : -1, POLLIN, 0},
                                    {_clients->wakeDescriptor(), POLLIN, 0}};
        for (const ConsoleClients::Watch& client : clients) {
            const ConsoleSession& session = sessionOf(client.id);
            // A client whose input is held is not read: its bytes stay in the socket, and TCP
            // slows the sender. After the end of input, polling for more would report ready every
            // time.
            const bool reading = client.reading && !session.inputEnded && !holdsInput(session);
            const short events = static_cast<short>((reading ? POLLIN : 0) | (client.writing ? POLLOUT : 0));
            watched.push_back({client.descriptor, events, 0});
        }
        // Rounded up, so that 0.4 ms left becomes 1 ms; rounding down to 0 would make the loop
        // spin until the back-off ends.
        const int timeout =
            accepting ? kPollMilliseconds
                      : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(_acceptResumes - now).count());
        const int ready = ::poll(watched.data(), watched.size(), std::min(timeout, kPollMilliseconds));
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
                if ((watched[i].events & POLLIN) && (watched[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    readClient(sessionOf(clients[i - kFirstClient].id));
                }
            }
        }
        // Input held back for the main thread's sake, and ends of input
        // waiting for its answers.
        for (const std::unique_ptr<ConsoleSession>& session : _sessions) {
            if (!session->unread.empty() || session->inputEnded || !session->commands.empty()) {
                serveWaiting(*session);
                flushSession(*session);
            }
        }
        queuePendingTexts();
        _clients->sendWaiting();
        // Client and session go in the same pass, because sessionOf needs a session for each
        // client watched in the next one.
        for (ConsoleClients::Id id : _clients->closeEnded()) {
            std::erase_if(_sessions,
                          [id](const std::unique_ptr<ConsoleSession>& session) { return session->id == id; });
        }
    }
    _clients->closeAll();
    _sessions.clear();
    ConsoleSocket::close(_listeningDescriptor);
    _listeningDescriptor = -1;
    // Lines forwarded before this store may still be queued; stop() clears them after the join.
    _running = false;
}

ConsoleSession& Console::sessionOf(uint64_t id)
{
    // Dereferences the result unchecked, so the id must belong to a session still in the list.
    return **std::find_if(_sessions.begin(), _sessions.end(),
                          [id](const std::unique_ptr<ConsoleSession>& session) { return session->id == id; });
}

void Console::acceptClient()
{
    const int client = ConsoleSocket::accept(_listeningDescriptor, _ipv6);
    if (client < 0) {
        if (outOfDescriptors(errno)) {
            // The time is reset only by a successful accept, so one shortage is logged once
            // however many retries fail.
            if (_acceptResumes == std::chrono::steady_clock::time_point{}) {
                log("Console: no descriptor free for a new client (%s): new clients wait", std::strerror(errno));
            }
            _acceptResumes = std::chrono::steady_clock::now() + kAcceptBackOff;
        }
        return;
    }
    _acceptResumes = {};
    // The count is taken before adding, so a seventeenth client is accepted just long enough to be
    // told why it is refused.
    if (_sessions.size() >= kMaxClients) {
        // The socket is new and empty: the line fits whole.
        static const std::string refusal =
            "The console serves " + std::to_string(kMaxClients) + " clients at most: try again later.\n";
        [[maybe_unused]] const ssize_t sent =
            ::send(client, refusal.data(), refusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ConsoleSocket::close(client);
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
        // Nothing to read yet or an interrupted call is no failure; the client is tried again on a
        // later pass. Other errors drop it.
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
    flushSession(session);
}

void Console::flushSession(ConsoleSession& session)
{
    if (!session.output.empty()) {
        _clients->queue(session.id, session.output);
        session.output.clear();
    }
    // A client that ended its input may still be owed replies from the main thread, so it is
    // finished only when no commands and no posted work remain.
    if (session.left || (session.endServed && session.commands.empty() && _clients->waitingWork(session.id) == 0)) {
        _clients->finish(session.id);
    }
}

// Taken without waiting, so that a busy logger never holds up the clients.
void Console::queuePendingTexts()
{
    std::vector<std::string> texts;
    {
        // If a logger holds the lock, the texts stay queued for a later pass.
        std::unique_lock<std::mutex> lock(_pendingMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            return;
        }
        // Swapping empties the queue in one short step, so loggers are not held up while the texts
        // are put together.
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
            Utility::sendText(kEveryClient, text);
        }
    }
    _clients->queueToAll(all);
}

// Without a scheduler the work is dropped. Work posted while no client is being served runs
// uncounted.
void Console::postWork(std::function<void()> work)
{
    if (!_scheduler) {
        return;
    }
    if (!_serving) {
        _scheduler->postToMainThread(std::move(work));
        return;
    }
    // Shared, so that copies of the posted function count as one piece of work. The ticket lives
    // until the last copy is destroyed, after work() has queued its reply; the client is therefore
    // not finished before its answer is in the queue.
    auto ticket = std::make_shared<ConsoleWorkTicket>(_clients, _serving->id);
    _scheduler->postToMainThread([ticket = std::move(ticket), work = std::move(work)] { work(); });
}

void Console::postReply(int descriptor, std::function<std::string()> work)
{
    if (!_serving) {
        return;
    }
    // Holds the client list and the id instead of this wrapper's console, and asks again on the
    // main thread whether the client is served, since it may have left meanwhile.
    postWork([clients = _clients, id = _serving->id, descriptor, work = std::move(work)] {
        if (!clients->isServed(id)) {
            return;
        }
        std::string text;
        {
            // Runs before the capture begins, so text gathers just the returned reply and the
            // prompt after it.
            const std::string reply = work();
            const ConsoleReplyCapture capture(descriptor, &text);
            if (!reply.empty()) {
                Utility::sendText(descriptor, reply);
            }
            Utility::sendPrompt(descriptor);
        }
        clients->queue(id, text);
    });
}

} // namespace kite
