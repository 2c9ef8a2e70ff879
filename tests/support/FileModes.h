#pragma once

// Reading the permission bits of what a test made, under a umask of the
// test's choosing: a permissive one (022, 0) shows a file or folder whose
// mode was left to the umask.

#include <sys/stat.h>

#include <filesystem>
#include <iomanip>
#include <ostream>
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

// Permission bits as a test compares them, printed in octal in a failure
// ("0755 vs 0700"), or "nothing there" when no file or folder was found.
class FileMode {
public:
    constexpr explicit FileMode(std::filesystem::perms bits) : _bits(bits), _exists(true) {}
    constexpr explicit FileMode(int bits) : FileMode(static_cast<std::filesystem::perms>(bits)) {}
    static constexpr FileMode nothing() { return FileMode(); }

    constexpr bool exists() const { return _exists; }
    constexpr std::filesystem::perms bits() const { return _bits; }

    friend constexpr bool operator==(const FileMode&, const FileMode&) = default;
    friend void PrintTo(const FileMode& mode, std::ostream* out)
    {
        if (!mode._exists) {
            *out << "nothing there";
            return;
        }
        *out << '0' << std::oct << std::setw(3) << std::setfill('0') << static_cast<unsigned>(mode._bits) << std::dec;
    }

private:
    constexpr FileMode() = default;

    std::filesystem::perms _bits = std::filesystem::perms::none;
    bool _exists = false;
};

// The permission bits of the file or folder at path (a link not followed).
inline FileMode permissionBits(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return FileMode::nothing();
    }
    return FileMode(static_cast<int>(status.st_mode & 07777));
}

} // namespace kite::test
