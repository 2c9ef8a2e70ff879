#pragma once

// Lets minizip read a zip archive held in memory: a table of I/O functions
// over a memory area, and entry walking that also returns the entry's
// information.

#include <minizip/unzip.h>

#include <cstdint>

namespace kite {

// Opens the archive in place (the bytes must outlive the handle); null when
// it cannot be opened.
unzFile unzOpenBuffer(const void* buffer, uint64_t size);

// As unzGoToFirstFile and unzGoToNextFile, then reads the new entry's name
// into `name` (of `nameSize` bytes) and, when `info` is not null, its
// information. A minizip status.
int unzGoToFirstFileWithInfo(unzFile file, unz_file_info64* info, char* name, uLong nameSize);
int unzGoToNextFileWithInfo(unzFile file, unz_file_info64* info, char* name, uLong nameSize);

// Fills a 32-bit minizip I/O table with the memory functions. The file name
// they open is "<address> <size>", both hexadecimal.
void fillMemoryFileFunctions(zlib_filefunc_def* functions);

} // namespace kite
