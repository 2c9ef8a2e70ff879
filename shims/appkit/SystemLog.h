#pragma once

// Foundation's system log: one line per call on standard error, for the
// failures frameworks report outside the application's own log.

namespace appkit {

void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace appkit
