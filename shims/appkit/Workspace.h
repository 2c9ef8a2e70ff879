#pragma once

#include <cstddef>
#include <string>

namespace appkit {

// Opens an http, https or mailto URL in the desktop's handler (xdg-open),
// started directly without a shell. False for any other scheme, a URL with
// control characters, or when the handler cannot be started; true once it
// has started.
bool openURL(const std::string& url);

// Whether openURL accepts the URL's scheme and characters.
bool isOpenableURL(const std::string& url);

// Hands a message with one attachment to the desktop's mail program
// (xdg-email --attach), started directly without a shell; the attachment's
// bytes are written first to a private temporary folder under its base
// name. True when xdg-email reports success; false when the name is not a
// plain file name, the file cannot be written, or no mail program answers.
bool composeEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                  const char* attachment, size_t size, const std::string& attachmentName);

} // namespace appkit
