#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kite {

// The debug console's text and socket functions (Console::Utility).
struct ConsoleUtility {
    // Remove leading, trailing, or trailing then leading white space in place.
    static std::string& ltrim(std::string& text);
    static std::string& rtrim(std::string& text);
    static std::string& trim(std::string& text);

    // The pieces between delimiters as a line reader reads them: no piece
    // for an empty text, no trailing empty piece, an empty piece between two
    // delimiters in a row. The second form appends to pieces.
    static std::vector<std::string> split(const std::string& text, char delimiter);
    static std::vector<std::string>& split(const std::string& text, char delimiter, std::vector<std::string>& pieces);

    // True when the whole text reads as one floating-point number, without
    // leading white space.
    static bool isFloat(const std::string& text);

    // Sends length bytes in pieces of at most 512, each retried until it is
    // sent whole; stops at the first failure. A text equal to the prompt is
    // refused (written to standard error instead). Never raises SIGPIPE.
    // Returns the number of bytes sent. Outside a reply capture only the
    // console's own thread sends: on any other thread the text is refused
    // with a log line, so that no thread but that one waits on a socket.
    static ssize_t sendText(int descriptor, const char* bytes, size_t length, int flags);
    static ssize_t sendText(int descriptor, const std::string& text);
    // Formats (at most 16385 characters, longer output is cut) and sends.
    static ssize_t sendFormatted(int descriptor, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sends the prompt, without the guard.
    static ssize_t sendPrompt(int descriptor);

    // The prompt shared by the whole process, "> " at start-up.
    static void setPrompt(const std::string& prompt);
    static std::string getPrompt();

    // Reads one byte: kStored, kEnd at the end of the stream, kInterrupted
    // when a signal came first (nothing stored), kFailed on an error.
    enum : int { kFailed = -1, kEnd = 0, kStored = 1, kInterrupted = 2 };
    static int readByte(int descriptor, char* byte);

    // Reads single bytes until a newline (stored) or capacity - 1 bytes and
    // terminates the buffer. Returns the count, 0 at the end of the stream,
    // -1 on a read error; an interrupted read stores nothing and uses up one
    // of the reads.
    static ssize_t readLine(int descriptor, char* buffer, size_t capacity);
    // Reads single bytes until a newline (stored; the result is its index)
    // or count reads (the result is the bytes stored and *more is set). Nothing is
    // terminated. 0 at the end of the stream, -1 on a read error.
    static ssize_t readUpTo(int descriptor, char* buffer, size_t count, bool* more);
};

// Held by the console's network thread for its life: the one thread whose
// sends outside a reply capture reach a socket.
class ConsoleThreadMark {
public:
    ConsoleThreadMark();
    ~ConsoleThreadMark();
    ConsoleThreadMark(const ConsoleThreadMark&) = delete;
    ConsoleThreadMark& operator=(const ConsoleThreadMark&) = delete;

    static bool isMarked();

private:
    bool _outer;
};

// While it lives, what this thread sends to the descriptor through the
// functions above is appended to the text instead of written: the console's
// thread, and the work it posts, queue a client's replies rather than wait
// on a socket whose peer may not read. Captures nest.
class ConsoleReplyCapture {
public:
    ConsoleReplyCapture(int descriptor, std::string* text);
    ~ConsoleReplyCapture();
    ConsoleReplyCapture(const ConsoleReplyCapture&) = delete;
    ConsoleReplyCapture& operator=(const ConsoleReplyCapture&) = delete;

    // The text this thread captures for the descriptor, or null.
    static std::string* textFor(int descriptor);

private:
    int _descriptor;
    std::string* _text;
    const ConsoleReplyCapture* _outer;
};

} // namespace kite
