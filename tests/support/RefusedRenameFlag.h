#pragma once

// Makes renameat2 answer RENAME_NOREPLACE with EINVAL, as the Linux NFS
// client and FUSE file systems without rename2 do, while a scope lasts.
// The definition below takes the place of the C library's in the test
// program (the engine is linked in statically) and forwards every other
// call. Include it in one source file of a test program only.

#include <dlfcn.h>
#include <stdio.h>

#include <atomic>
#include <cerrno>

namespace kite::test {

inline std::atomic<bool>& renameFlagRefused()
{
    static std::atomic<bool> refused{false};
    return refused;
}

class RefusedRenameFlag {
public:
    RefusedRenameFlag() { renameFlagRefused() = true; }
    ~RefusedRenameFlag() { renameFlagRefused() = false; }
    RefusedRenameFlag(const RefusedRenameFlag&) = delete;
    RefusedRenameFlag& operator=(const RefusedRenameFlag&) = delete;
};

} // namespace kite::test

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) noexcept
{
    if (kite::test::renameFlagRefused() && (flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    using Call = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}
