// LD_PRELOAD=refuse-rename-flag.so morvane-scout ...: every rename that asks
// not to replace is refused with EINVAL; the others pass to the C library.
#include <dlfcn.h>
#include <stdio.h>

#include <cerrno>

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath,
                         unsigned int flags) noexcept
{
    if ((flags & RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    using Call = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}
