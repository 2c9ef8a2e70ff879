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

// Creates a new empty file for its owner only (mode 0600, O_EXCL, never
// through a link) under a hidden temporary name in path's folder, for a file
// that takes path's name when complete; its descriptor (close-on-exec), or
// -1 with errno set. *temporaryPath receives the name made.
int createTemporaryFileBeside(const std::string& path, std::string* temporaryPath);

// Gives the file at oldPath the name newPath, never replacing anything there
// (errno EEXIST, a dangling link included). Where the file system refuses
// the no-replace flag (the Linux NFS client and FUSE without rename2 answer
// EINVAL), the name is taken with a hard link and the old name dropped,
// which never replaces either. Both paths are in one folder.
bool moveWithoutReplacing(const std::string& oldPath, const std::string& newPath);

// Flushes the folder holding path to the disk, so that a name just given
// survives a power cut.
void syncParentFolder(const std::string& path);

// Writes the bytes as a new file for its owner: under a temporary name
// beside path, flushed to the disk, then moved to path without replacing
// anything there. False with errno set; nothing is left behind then.
bool writeNewFileAtPath(const std::string& path, const void* bytes, size_t size);

} // namespace appkit
