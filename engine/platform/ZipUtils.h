#pragma once

// Compressed resources: zlib and gzip inflation, CCZ data (a 16-byte header
// in front of a zlib stream, optionally enciphered), and read access to the
// entries of a zip archive on disk or in memory.
//
// Every buffer these operations return comes from malloc; the caller frees it.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct unz_file_info64_s;

namespace kite {

class ZipUtils {
public:
    // First output buffer of inflateMemory.
    static constexpr ssize_t kDefaultInflateBuffer = 256 * 1024;

    // Inflates zlib or gzip data (the header is detected). Returns the zlib
    // status; on failure *out may still hold a buffer the caller frees.
    // Truncated or corrupt input ends with an error status.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t* outLength,
                                     ssize_t outLengthHint);
    // The inflated length, or 0 with *out null on failure.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    // Inflates a whole gzip file: the inflated length, or -1 (with *out null)
    // when it cannot be opened or is damaged or truncated.
    static int inflateGZipFile(const char* path, unsigned char** out);
    static bool isGZipFile(const char* path);
    static bool isCCZFile(const char* path);
    static int inflateCCZFile(const char* path, unsigned char** out);

    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);
    static bool isCCZBuffer(const unsigned char* buffer, ssize_t length);

    // The uncompressed length, or -1 (with *out null) when the header is
    // refused or the body does not inflate to exactly the stated length.
    static int inflateCCZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out);

    // The key of enciphered CCZ data, in four 32-bit parts. No key is built in.
    static void setCCZKeyPart(int index, uint32_t value);
    static void setCCZKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3);
    // Deciphers (and, being its own inverse, enciphers) `count` words in place
    // with the current key.
    static void decipherCCZWords(uint32_t* words, size_t count);
};

class ResizableBuffer;
struct ZipFilePrivate;

// Read access to a zip archive through an index of its entry names. Not for
// use from two threads at once.
class ZipFile {
public:
    ZipFile();
    // Opens the archive at `zipFile` (not resolved through the search paths)
    // and indexes the entries that start with `filter`; the index stays empty
    // when it cannot be opened.
    explicit ZipFile(const std::string& zipFile, const std::string& filter = std::string());
    virtual ~ZipFile();
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // Opens an archive held in memory, read in place: the bytes must outlive
    // the ZipFile. Null (or false) when it cannot be opened.
    static ZipFile* createWithBuffer(const void* buffer, uint64_t size);
    bool initWithBuffer(const void* buffer, uint64_t size);

    // Rebuilds the index with the entries whose names start with `filter`
    // (all when empty); false when no archive is open.
    bool setFilter(const std::string& filter);

    bool fileExists(const std::string& fileName) const;
    // The names directly inside `directory`, sub-directories ending in '/',
    // in ascending byte order.
    std::vector<std::string> listFiles(const std::string& directory) const;

    // The whole entry, or null when it is not indexed or cannot be read
    // completely with a matching checksum. *size is set (0 on failure).
    unsigned char* getFileData(const std::string& fileName, ssize_t* size);
    // The same into the caller's buffer; false (the buffer emptied) on failure.
    bool getFileData(const std::string& fileName, ResizableBuffer* buffer);

    // Walks the archive's entries without the index; "" at the end or on failure.
    std::string getFirstFilename();
    std::string getNextFilename();
    // The current entry's name and minizip information; a minizip status.
    int getCurrentFileInfo(std::string* filename, unz_file_info64_s* info);

private:
    ZipFilePrivate* _data;
};

} // namespace kite
