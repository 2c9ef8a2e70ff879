#pragma once

namespace appkit {

// The warning alert with one "OK" button: with no window system to show a
// sheet on, it is written to standard error as "title: message"; either may
// be null.
void showWarningAlert(const char* message, const char* title);

} // namespace appkit
