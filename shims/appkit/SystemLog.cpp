#include "appkit/SystemLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace appkit {

void systemLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, arguments);
    va_end(arguments);
    line += '\n';
    // One write per line, so lines from different threads do not interleave.
    std::fputs(line.c_str(), stderr);
}

} // namespace appkit
