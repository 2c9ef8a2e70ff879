#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace appkit {

// True when something (a file, a folder, …) exists at the path.
bool fileExistsAtPath(const std::string& path);

// The whole contents of a regular file; nullopt for anything else or when
// it cannot be read.
std::optional<std::string> contentsAtPath(const std::string& path);

// Creates the folder and any missing parents with the given mode (before
// the umask); true when the folder exists afterwards.
bool createDirectoryAtPath(const std::string& path, mode_t mode = 0777);

// Writes the bytes to path so that the path always names either the old
// file or the complete new one: a temporary file beside it is written,
// checked, flushed to the disk and renamed over the path. The new file gets
// mode when given, else the old file's mode, else 0666 less the umask.
// False when any step fails; the old file is then untouched and the
// temporary file removed.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         std::optional<mode_t> mode = std::nullopt);

} // namespace appkit
