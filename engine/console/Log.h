#pragma once

#include <string>

namespace kite {

// Formats a printf-style message, appends a newline and writes the line to
// standard output, then hands it to the log forwarder and to every log
// listener. Never fails; safe to call from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for a failure and for a warning, written to standard error
// instead: that is where a user at a terminal and a service manager look.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every logged line (without its newline), for example a test's
// capture hook. Null turns it off. Listeners are not affected.
using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);

// Receives every logged line with its newline, beside the forwarder: each
// debug console registers itself while it exists. Calls come on the logging
// thread; removeLogListener returns once no call to that listener runs.
class LogListener {
public:
    virtual void logLine(const std::string& line) = 0;

protected:
    ~LogListener() = default;
};
void addLogListener(LogListener* listener);
void removeLogListener(LogListener* listener);

} // namespace kite
