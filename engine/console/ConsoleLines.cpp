// The console's line protocol, as the network thread runs what a client's
// bytes complete: command lines and the upload transfers among them.
#include "console/Console.h"

#include "console/ConsoleClients.h"
#include "console/ConsoleSession.h"
#include "console/ConsoleUpload.h"

namespace kite {

namespace {

// A line's first bytes, which tell an upload from a command line.
constexpr size_t kLinePrefix = 6;
constexpr size_t kMaxLineBytes = 511;

} // namespace

void Console::serveInput(ConsoleSession& session, const char* bytes, size_t length)
{
    session.unread.append(bytes, length);
    serveWaiting(session);
}

void Console::endInput(ConsoleSession& session)
{
    session.inputEnded = true;
    serveWaiting(session);
}

// A line's commands wait for the work they post to find room; bytes wait
// behind them, so that commands still run in the order sent.
bool Console::holdsInput(const ConsoleSession& session) const
{
    return _clients->waitingWork(session.id) >= ConsoleClients::kMaxWaitingWork ||
           (session.reading == ConsoleSession::Reading::Line && !session.commands.empty());
}

void Console::serveWaiting(ConsoleSession& session)
{
    const ConsoleReplyCapture capture(session.descriptor, &session.output);
    _serving = &session;
    if (session.reading == ConsoleSession::Reading::Line && !session.commands.empty()) {
        runCommands(session);
    }
    size_t taken = 0;
    while (taken < session.unread.size() && !session.left && !holdsInput(session)) {
        takeByte(session, session.unread[taken++]);
    }
    session.unread.erase(0, session.left ? session.unread.size() : taken);
    if (session.inputEnded && !session.endServed && session.unread.empty() && !holdsInput(session)) {
        session.endServed = true;
        if (session.reading == ConsoleSession::Reading::Upload) {
            session.upload->end();
            endUpload(session);
        } else if (session.reading == ConsoleSession::Reading::UploadBlank) {
            takeByte(session, '\n');
        }
        while (!session.left && session.reading == ConsoleSession::Reading::Line && !session.line.empty()) {
            runLine(session);
            if (session.reading == ConsoleSession::Reading::Upload) {
                session.upload->end();
                endUpload(session);
            }
        }
    }
    _serving = nullptr;
}

void Console::takeByte(ConsoleSession& session, char byte)
{
    switch (session.reading) {
    case ConsoleSession::Reading::Upload:
        if (!session.upload->take(byte)) {
            endUpload(session);
        }
        return;
    case ConsoleSession::Reading::UploadBlank:
        session.reading = ConsoleSession::Reading::Line;
        if (byte == ' ') {
            commandUpload(session.descriptor);
        } else {
            Utility::sendText(session.descriptor, ConsoleUpload::kMissingArguments);
            Utility::sendPrompt(session.descriptor);
        }
        return;
    case ConsoleSession::Reading::Line:
        break;
    }
    // A line feed within the first bytes ends the line without being kept;
    // later, it is kept with the line (and trimmed off its last command).
    if (byte == '\n' && session.line.size() < kLinePrefix) {
        runLine(session);
        return;
    }
    session.line.push_back(byte);
    if (session.line.size() == kLinePrefix && session.line == "upload") {
        session.line.clear();
        session.reading = ConsoleSession::Reading::UploadBlank;
    } else if (byte == '\n' || session.line.size() == kMaxLineBytes) {
        runLine(session);
    }
}

void Console::runLine(ConsoleSession& session)
{
    std::string line;
    line.swap(session.line);
    for (std::string& command : Utility::split(line, _commandSeparator)) {
        session.commands.push_back(std::move(command));
    }
    runCommands(session);
}

void Console::runCommands(ConsoleSession& session)
{
    while (!session.commands.empty()) {
        if (_clients->waitingWork(session.id) >= ConsoleClients::kMaxWaitingWork) {
            // The rest runs, and the prompt follows, once work has answered.
            return;
        }
        std::string command = std::move(session.commands.front());
        session.commands.pop_front();
        const std::string error = runCommand(session.descriptor, Utility::trim(command));
        if (session.left) {
            session.commands.clear();
            return;
        }
        if (!error.empty()) {
            Utility::sendText(session.descriptor, error);
            session.commands.clear();
            break;
        }
        // The upload command reads the input after the line; the rest of
        // the line runs once that transfer has ended.
        if (session.reading == ConsoleSession::Reading::Upload) {
            return;
        }
    }
    Utility::sendPrompt(session.descriptor);
}

void Console::endUpload(ConsoleSession& session)
{
    const std::string reply = session.upload->reply();
    session.upload.reset();
    session.reading = ConsoleSession::Reading::Line;
    if (!reply.empty()) {
        Utility::sendText(session.descriptor, reply);
    }
    runCommands(session);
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

} // namespace kite
