#include "console/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kite {

namespace {

std::atomic<LogForwarder> logForwarder{nullptr};

void writeLine(FILE* stream, const char* format, va_list args)
{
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
    line.pop_back();

    if (LogForwarder forwarder = logForwarder.load()) {
        forwarder(line.c_str());
    }
}

} // namespace

void setLogForwarder(LogForwarder forwarder) { logForwarder.store(forwarder); }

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
