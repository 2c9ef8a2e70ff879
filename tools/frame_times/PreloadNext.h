#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace frame_times {

// The next definition of a wrapped library function after this library's.
template <typename Function>
Function* next(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "frame_times: no %s to wrap\n", name);
        std::abort();
    }
    return reinterpret_cast<Function*>(symbol);
}

} // namespace frame_times
