#pragma once

// Reading the permission bits of what a test made, under a umask of the
// test's choosing: a permissive one (022, 0) shows a file or folder whose
// mode was left to the umask.

#include <sys/stat.h>

#include <string>

namespace kite::test {

// The process's umask set for a scope, the old one put back at its end.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : _previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t _previous;
};

// The permission bits of the file or folder at path (a link not followed);
// -1 when there is nothing there.
inline int permissionBits(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

} // namespace kite::test
