/*
 * Serves minizip's file callbacks from a block of memory the caller owns. unzOpenBuffer prints the
 * block's address and size into a text name, memoryOpen parses that name back into a MemoryFile,
 * and minizip hands this descriptor to the later callbacks as their stream until memoryClose
 * deletes it. Reads, writes and seeks keep the offset no greater than the size, which their bounds
 * arithmetic relies on. The entry walkers join a move within the archive with a read of the entry
 * reached.
 */
#include "platform/ZipMemoryIO.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kite {

namespace {

constexpr int kCreateFlag = 8;

// An archive area: `limit` is the furthest byte written (the size for an
// archive opened for reading).
struct MemoryFile {
    uint64_t base;
    uint64_t size;
    uint64_t limit;
    uint64_t offset;
};

voidpf ZCALLBACK memoryOpen(voidpf, const char* name, int mode)
{
    if (name == nullptr) {
        return nullptr;
    }
    char* rest = nullptr;
    // strtoull stops at the space and strtoul skips it, so "7f00 20" gives base 0x7F00 and size
    // 32. A missing or zero number comes out as 0 and refuses the open.
    uint64_t base = std::strtoull(name, &rest, 16);
    uint64_t size = std::strtoul(rest, nullptr, 16);
    if (base == 0 || size == 0) {
        return nullptr;
    }
    auto* file = new (std::nothrow) MemoryFile{base, size, (mode & kCreateFlag) != 0 ? 0 : size, 0};
    return file;
}

unsigned char* at(const MemoryFile* file)
{
    return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(file->base + file->offset));
}

uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    // The offset never passes the size, so the subtraction cannot wrap. With size 100 and offset
    // 90, a request for 20 bytes copies 10 and returns 10.
    uint64_t n = std::min<uint64_t>(size, file->size - file->offset);
    std::memcpy(buffer, at(file), n);
    file->offset += n;
    return n;
}

uLong ZCALLBACK memoryWrite(voidpf, voidpf stream, const void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    uint64_t n = std::min<uint64_t>(size, file->size - file->offset);
    std::memcpy(at(file), buffer, n);
    file->offset += n;
    // Going back to rewrite earlier bytes must not lower the limit, hence the maximum.
    file->limit = std::max(file->limit, file->offset);
    return n;
}

long ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<long>(static_cast<MemoryFile*>(stream)->offset);
}

long ZCALLBACK memorySeek(voidpf, voidpf stream, uLong distance, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    uint64_t target;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        target = distance;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        target = file->offset + distance;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        target = file->limit + distance;
        break;
    default:
        return -1;
    }
    if (target > file->size) {
        return 1;
    }
    // Skipped bytes are cleared so that no old memory contents show in the gap: limit 10 and
    // target 16 zero bytes 10 to 15. The limit itself moves only when a write follows.
    if (target > file->limit) {
        std::memset(reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(file->base + file->limit)), 0,
                    target - file->limit);
    }
    file->offset = target;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf stream)
{
    delete static_cast<MemoryFile*>(stream);
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

int readCurrentInfo(unzFile file, int status, unz_file_info64* info, char* name, uLong nameSize)
{
    // A failed move is returned unchanged, so callers can pass the move's result straight in;
    // `info` is then left untouched.
    if (status != UNZ_OK) {
        return status;
    }
    unz_file_info64 current;
    status = unzGetCurrentFileInfo64(file, &current, name, nameSize, nullptr, 0, nullptr, 0);
    if (status == UNZ_OK && info != nullptr) {
        *info = current;
    }
    return status;
}

} // namespace

void fillMemoryFileFunctions(zlib_filefunc_def* functions)
{
    functions->zopen_file = memoryOpen;
    functions->zread_file = memoryRead;
    functions->zwrite_file = memoryWrite;
    functions->ztell_file = memoryTell;
    functions->zseek_file = memorySeek;
    functions->zclose_file = memoryClose;
    functions->zerror_file = memoryError;
    // No shared context is needed, because each stream carries its own MemoryFile.
    functions->opaque = nullptr;
}

unzFile unzOpenBuffer(const void* buffer, uint64_t size)
{
    // Two 64-bit numbers take up to 16 hexadecimal digits each, which with the space and the
    // terminator makes 34 characters.
    char name[35];
    std::snprintf(name, sizeof name, "%llx %lx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)),
                  static_cast<unsigned long>(size));
    zlib_filefunc_def functions;
    fillMemoryFileFunctions(&functions);
    return unzOpen2(name, &functions);
}

int unzGoToFirstFileWithInfo(unzFile file, unz_file_info64* info, char* name, uLong nameSize)
{
    if (file == nullptr) {
        return UNZ_PARAMERROR;
    }
    return readCurrentInfo(file, unzGoToFirstFile(file), info, name, nameSize);
}

int unzGoToNextFileWithInfo(unzFile file, unz_file_info64* info, char* name, uLong nameSize)
{
    if (file == nullptr) {
        return UNZ_PARAMERROR;
    }
    return readCurrentInfo(file, unzGoToNextFile(file), info, name, nameSize);
}

} // namespace kite
