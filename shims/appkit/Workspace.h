#pragma once

#include <sys/types.h>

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

// Where the copies made for the mail program are kept, each in its own
// "scout-mail-XXXXXX" folder: TMPDIR when it names an absolute path, as
// for every other temporary file, and /tmp otherwise.
std::string defaultMailCopyRoot();

// Hands a message with one attachment to the desktop's mail program
// (xdg-email --attach), started directly without a shell; the attachment's
// bytes are written first under its base name to a new folder of
// mailCopyRoot that only its owner may open (0700), as a file only its owner
// may read (0600). The folder stays locked (flock on the folder itself)
// until this process ends, so that no other session's launch removes a
// copy the mail program may still be reading. True when xdg-email reports
// success; false, with errno set, when the name is not a plain file name
// (EINVAL), the copy cannot be written or locked (the system's reason), or
// no mail program answers (0; the copy is then removed).
bool composeEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                  const char* attachment, size_t size, const std::string& attachmentName,
                  const std::string& mailCopyRoot = defaultMailCopyRoot());

// Removes the mail copies that sessions which have ended left in
// mailCopyRoot: its owner's folders only, and only those whose lock it can
// take (a running session holds its own), their files never followed as
// links. The mail program has read them by then, and they hold survey data.
void removeMailCopiesLeftBehind(const std::string& mailCopyRoot = defaultMailCopyRoot());
// The same for the user `owner`: what another user would remove there.
void removeMailCopiesLeftBehind(const std::string& mailCopyRoot, uid_t owner);

} // namespace appkit
