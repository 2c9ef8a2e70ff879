/*
 * Carries the console's replies out and its input in, with small text helpers beside them. Each
 * kind of send ends in one function that picks the way out: a capture on the calling thread takes
 * the text, otherwise a thread marked as the console's writes to the socket, and for other threads
 * the bytes are logged as unsent. Captures and marks belong to a thread and nest by scope, while
 * the prompt is shared by all threads behind a mutex.
 */
#include "console/ConsoleUtility.h"

#include "console/Log.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace kite {

namespace {

constexpr size_t kSendPiece = 512;
constexpr size_t kFormatBuffer = 16386;

std::mutex& promptMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& promptText()
{
    static std::string prompt = "> ";
    return prompt;
}

// Head of this thread's chain of captures, linked through their outer pointers. Being per thread,
// it needs no lock.
thread_local const ConsoleReplyCapture* innermostCapture = nullptr;
thread_local bool onConsoleThread = false;

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

ssize_t sendWhole(int descriptor, const char* bytes, size_t length, int flags)
{
    // Captures are looked up before the thread mark, so a thread without the mark can still reply
    // into a capture.
    if (std::string* text = ConsoleReplyCapture::textFor(descriptor)) {
        text->append(bytes, length);
        return static_cast<ssize_t>(length);
    }
    if (!ConsoleThreadMark::isMarked()) {
        log("Console: %zu bytes for descriptor %d are not sent: only the console's thread sends to a socket, other "
            "threads queue their replies",
            length, descriptor);
        return 0;
    }
    size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE, which would end the process by default.
        const ssize_t n = ::send(descriptor, bytes + sent, length - sent, flags | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Any other failure, a full buffer on a non-blocking socket included, ends the loop, and
        // the caller sees a count below length.
        if (n <= 0) {
            break;
        }
        sent += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(sent);
}

} // namespace

ConsoleThreadMark::ConsoleThreadMark() : _outer(onConsoleThread)
{
    onConsoleThread = true;
}

ConsoleThreadMark::~ConsoleThreadMark()
{
    // The earlier value is put back rather than false, so an inner mark that ends does not unmark
    // the thread for an outer one.
    onConsoleThread = _outer;
}

bool ConsoleThreadMark::isMarked()
{
    return onConsoleThread;
}

ConsoleReplyCapture::ConsoleReplyCapture(int descriptor, std::string* text)
    : _descriptor(descriptor), _text(text), _outer(innermostCapture)
{
    innermostCapture = this;
}

ConsoleReplyCapture::~ConsoleReplyCapture()
{
    // Captures must end in the reverse order of their creation and on the same thread, or the
    // chain would point at one that is gone.
    innermostCapture = _outer;
}

std::string* ConsoleReplyCapture::textFor(int descriptor)
{
    // The walk goes from the innermost outwards, so the latest capture of a descriptor wins and
    // captures of other descriptors are passed over.
    for (const ConsoleReplyCapture* capture = innermostCapture; capture; capture = capture->_outer) {
        if (capture->_descriptor == descriptor) {
            return capture->_text;
        }
    }
    return nullptr;
}

int ConsoleUtility::readByte(int descriptor, char* byte)
{
    const ssize_t got = ::recv(descriptor, byte, 1, 0);
    if (got == 1) {
        return kStored;
    }
    if (got == 0) {
        return kEnd;
    }
    return errno == EINTR ? kInterrupted : kFailed;
}

std::string& ConsoleUtility::ltrim(std::string& text)
{
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
    return text;
}

std::string& ConsoleUtility::rtrim(std::string& text)
{
    // The reverse search stops at the last character that is not a space, and base() is the
    // position after it: for "ab  " that is 2. Text of spaces alone is erased whole.
    text.erase(std::find_if_not(text.rbegin(), text.rend(), isSpace).base(), text.end());
    return text;
}

std::string& ConsoleUtility::trim(std::string& text)
{
    return ltrim(rtrim(text));
}

std::vector<std::string> ConsoleUtility::split(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    split(text, delimiter, pieces);
    return pieces;
}

std::vector<std::string>& ConsoleUtility::split(const std::string& text, char delimiter,
                                                std::vector<std::string>& pieces)
{
    std::istringstream stream(text);
    // Empty pieces between delimiters are kept, but none follows a final delimiter: "a;;b" gives
    // "a", "" and "b", "a;" gives just "a", and empty text gives no pieces.
    for (std::string piece; std::getline(stream, piece, delimiter);) {
        pieces.push_back(piece);
    }
    return pieces;
}

bool ConsoleUtility::isFloat(const std::string& text)
{
    if (text.empty() || isSpace(text.front())) {
        return false;
    }
    std::istringstream stream(text);
    double value = 0;
    stream >> std::noskipws >> value;
    // The number must use up the whole text: "1.5" reaches the end, "1.5x" stops before it, and
    // "1e999" fails as out of range for a double.
    return stream.eof() && !stream.fail();
}

ssize_t ConsoleUtility::sendText(int descriptor, const char* bytes, size_t length, int flags)
{
    // Text equal to the prompt is turned away here. The prompt itself goes out through sendPrompt,
    // which bypasses this check.
    if (length == getPrompt().size() && std::equal(bytes, bytes + length, getPrompt().begin())) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    ssize_t total = 0;
    // Long text goes in pieces, 1200 bytes as 512, 512 and 176. A short piece stops the loop, so
    // the total counts an unbroken run from the start.
    for (size_t offset = 0; offset < length; offset += kSendPiece) {
        const size_t piece = std::min(kSendPiece, length - offset);
        const ssize_t sent = sendWhole(descriptor, bytes + offset, piece, flags);
        total += sent;
        if (static_cast<size_t>(sent) < piece) {
            break;
        }
    }
    return total;
}

ssize_t ConsoleUtility::sendText(int descriptor, const std::string& text)
{
    return sendText(descriptor, text.data(), text.size(), 0);
}

ssize_t ConsoleUtility::sendFormatted(int descriptor, const char* format, ...)
{
    std::string buffer(kFormatBuffer, '\0');
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (length <= 0) {
        return 0;
    }
    // vsnprintf returns the length the full text would have had, so a longer text is cut to the
    // 16385 bytes that fit before the terminator.
    buffer.resize(std::min(static_cast<size_t>(length), kFormatBuffer - 1));
    return sendText(descriptor, buffer.data(), buffer.size(), 0);
}

ssize_t ConsoleUtility::sendPrompt(int descriptor)
{
    const std::string prompt = getPrompt();
    return sendWhole(descriptor, prompt.data(), prompt.size(), 0);
}

void ConsoleUtility::setPrompt(const std::string& prompt)
{
    std::lock_guard<std::mutex> lock(promptMutex());
    promptText() = prompt;
}

std::string ConsoleUtility::getPrompt()
{
    // The prompt is copied out under the lock, so callers hold no reference that a later setPrompt
    // could change.
    std::lock_guard<std::mutex> lock(promptMutex());
    return promptText();
}

ssize_t ConsoleUtility::readLine(int descriptor, char* buffer, size_t capacity)
{
    if (capacity == 0) {
        return 0;
    }
    size_t stored = 0;
    // One place is kept for the terminator: a capacity of 8 allows at most 7 bytes. A line feed is
    // stored and counted.
    for (size_t reads = 0; reads + 1 < capacity; ++reads) {
        char byte = 0;
        const int got = readByte(descriptor, &byte);
        if (got == kFailed) {
            return -1;
        }
        if (got == kEnd) {
            buffer[stored] = '\0';
            return 0;
        }
        if (got == kInterrupted) {
            continue;
        }
        buffer[stored++] = byte;
        if (byte == '\n') {
            break;
        }
    }
    buffer[stored] = '\0';
    return static_cast<ssize_t>(stored);
}

ssize_t ConsoleUtility::readUpTo(int descriptor, char* buffer, size_t count, bool* more)
{
    *more = false;
    size_t stored = 0;
    for (size_t reads = 0; reads < count; ++reads) {
        char byte = 0;
        const int got = readByte(descriptor, &byte);
        if (got == kFailed) {
            return -1;
        }
        if (got == kEnd) {
            return 0;
        }
        if (got == kInterrupted) {
            continue;
        }
        buffer[stored] = byte;
        // The line feed is left out of the count, and no terminator is added. An empty line thus
        // returns 0, as the end of input does.
        if (byte == '\n') {
            return static_cast<ssize_t>(stored);
        }
        ++stored;
    }
    *more = true;
    // Reached when count reads brought no line feed, so more tells the caller that the line may go
    // on.
    return static_cast<ssize_t>(stored);
}

} // namespace kite
