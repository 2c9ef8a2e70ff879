#pragma once

#include <string>

namespace appkit {

// Opens an http, https or mailto URL in the desktop's handler (xdg-open),
// started directly without a shell. False for any other scheme, a URL with
// control characters, or when the handler cannot be started; true once it
// has started.
bool openURL(const std::string& url);

// Whether openURL accepts the URL's scheme and characters.
bool isOpenableURL(const std::string& url);

} // namespace appkit
