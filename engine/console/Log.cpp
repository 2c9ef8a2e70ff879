#include "console/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace kite {

namespace {

std::atomic<LogForwarder> logForwarder{nullptr};

// Held while lines are handed to the listeners, so that a listener being
// removed is never called afterwards.
std::mutex& listenersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<LogListener*>& listeners()
{
    static std::vector<LogListener*> registered;
    return registered;
}

void tellListeners(const std::string& line)
{
    std::lock_guard<std::mutex> lock(listenersMutex());
    for (LogListener* listener : listeners()) {
        listener->logLine(line);
    }
}

void writeLine(FILE* stream, const char* format, va_list args)
{
    // A failure is logged before it is returned: the caller's errno, the
    // system's reason, must reach the person as it was.
    const int reason = errno;
    char small[512];
    std::string line;
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        line = format;
    } else if (static_cast<size_t>(length) < sizeof small) {
        line.assign(small, static_cast<size_t>(length));
    } else {
        line.resize(static_cast<size_t>(length));
        std::vsnprintf(line.data(), line.size() + 1, format, again);
    }
    va_end(again);

    // One write per line keeps lines from different threads whole.
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    tellListeners(line);
    line.pop_back();

    if (LogForwarder forwarder = logForwarder.load()) {
        forwarder(line.c_str());
    }
    errno = reason;
}

} // namespace

void setLogForwarder(LogForwarder forwarder)
{
    logForwarder.store(forwarder);
}

void addLogListener(LogListener* listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex());
    listeners().push_back(listener);
}

void removeLogListener(LogListener* listener)
{
    std::lock_guard<std::mutex> lock(listenersMutex());
    std::vector<LogListener*>& registered = listeners();
    registered.erase(std::remove(registered.begin(), registered.end(), listener), registered.end());
}

void log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(stdout, format, args);
    va_end(args);
}

void logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(stderr, format, args);
    va_end(args);
}

void logWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(stderr, format, args);
    va_end(args);
}

} // namespace kite
