#pragma once

// The in-memory file libtiff reads an image from.

#include <cstdint>

namespace kite {

struct TIFFMemoryFile {
    const unsigned char* data;
    uint64_t size;
    uint64_t offset;

    // Moves as lseek does (SEEK_SET, SEEK_CUR, SEEK_END: from the start, the
    // current offset or the size), but only to offsets from 0 to size: the
    // new offset, or -1 with the offset unchanged.
    int64_t seek(int64_t offset, int whence);
};

} // namespace kite
