#pragma once

namespace kite {

// Formats a printf-style message, appends a newline and writes the line to
// standard output, then hands it to the log forwarder when one is set.
// Never fails; safe to call from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every logged line (without its newline), for example to echo it
// to the debug console. Null turns forwarding off.
using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);

} // namespace kite
