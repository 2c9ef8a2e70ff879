#pragma once

namespace kite {

// Formats a printf-style message, appends a newline and writes the line to
// standard output, then hands it to the log forwarder when one is set.
// Never fails; safe to call from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same for a failure and for a warning, written to standard error
// instead: that is where a user at a terminal and a service manager look.
void logError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every logged line (without its newline), for example to echo it
// to the debug console. Null turns forwarding off.
using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);

} // namespace kite
