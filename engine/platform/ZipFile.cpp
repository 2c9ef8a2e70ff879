/*
 * Reads zip archives, from a path or from memory, through one unz handle and an index from entry
 * name to position and size. Opening an archive runs setFilter, which builds the index; existence
 * checks, listings and getFileData then work from it, so a read jumps straight to its entry. The
 * first/next filename calls instead walk the archive's own directory and ignore the filter. Both
 * ways share the handle's current entry, so calling setFilter or getFileData in the middle of a
 * walk changes where it continues.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <set>
#include <unordered_map>

#include "platform/FileUtils.h"
#include "platform/ResizableBuffer.h"
#include "platform/ZipMemoryIO.h"
#include "platform/ZipUtils.h"

namespace kite {

namespace {

constexpr size_t kIndexNameLength = 256;
constexpr size_t kWalkNameLength = 1024;
// Entries are read into a buffer that grows as data arrives, so that a size
// claimed by the directory is never allocated before it is seen.
constexpr uint64_t kFirstReadChunk = 1024 * 1024;

// Remembered while indexing, so that a later read needs no search through the archive's directory.
struct ZipEntryInfo {
    unz64_file_pos position;
    uint64_t uncompressedSize;
};

} // namespace

struct ZipFilePrivate {
    unzFile zipFile = nullptr;
    std::unordered_map<std::string, ZipEntryInfo> fileList;

    ZipFilePrivate() { fileList.max_load_factor(1.0f); }

    // Can be called repeatedly. The index goes with the handle, since its positions mean nothing
    // in another archive.
    void close()
    {
        if (zipFile != nullptr) {
            unzClose(zipFile);
        }
        zipFile = nullptr;
        fileList.clear();
    }
};

namespace {

// Reads the open current entry of `expected` bytes completely and closes it;
// null unless every byte arrived and the checksum matched.
unsigned char* readCurrentEntry(unzFile zip, uint64_t expected)
{
    // At least one byte, because malloc(0) may return null, and null means failure here; an empty
    // entry must give a valid pointer.
    uint64_t capacity = std::max<uint64_t>(1, std::min(expected, kFirstReadChunk));
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    uint64_t total = 0;
    while (buffer != nullptr && total < expected) {
        if (total == capacity) {
            // Doubles up to the expected size: an entry of 5 MiB is read with capacities of 1, 2,
            // 4 and then 5 MiB.
            capacity = std::min(expected, capacity * 2);
            auto* grown = static_cast<unsigned char*>(std::realloc(buffer, capacity));
            if (grown == nullptr) {
                // A failed realloc leaves the old block allocated. Leaving by break rather than
                // return still lets the entry be closed below.
                std::free(buffer);
                buffer = nullptr;
                break;
            }
            buffer = grown;
        }
        // unzReadCurrentFile returns its byte count as an int, so one request must not exceed the
        // largest int.
        auto chunk = static_cast<unsigned>(std::min<uint64_t>(capacity - total, std::numeric_limits<int>::max()));
        int n = unzReadCurrentFile(zip, buffer + total, chunk);
        // Zero is the end of the data and a negative value an error; either way the total falls
        // short and the buffer is dropped below.
        if (n <= 0) {
            break;
        }
        total += static_cast<uint64_t>(n);
    }
    // Closing is what reports a checksum mismatch, so its result decides whether the bytes may be
    // returned.
    int closed = unzCloseCurrentFile(zip);
    if (buffer != nullptr && (total != expected || closed != UNZ_OK)) {
        std::free(buffer);
        buffer = nullptr;
    }
    return buffer;
}

} // namespace

ZipFile::ZipFile() : _data(new ZipFilePrivate) {}

// When the archive cannot be opened the handle is null and setFilter does nothing, which leaves an
// object whose index is empty.
ZipFile::ZipFile(const std::string& zipFile, const std::string& filter) : _data(new ZipFilePrivate)
{
    _data->zipFile = unzOpen(FileUtils::getInstance()->getPathForFileOpen(zipFile).c_str());
    setFilter(filter);
}

ZipFile::~ZipFile()
{
    _data->close();
    delete _data;
}

// The caller owns the returned object and deletes it.
ZipFile* ZipFile::createWithBuffer(const void* buffer, uint64_t size)
{
    auto* zip = new (std::nothrow) ZipFile;
    if (zip != nullptr && zip->initWithBuffer(buffer, size)) {
        return zip;
    }
    delete zip;
    return nullptr;
}

bool ZipFile::initWithBuffer(const void* buffer, uint64_t size)
{
    if (buffer == nullptr || size == 0) {
        return false;
    }
    // Arguments refused above leave a previously opened archive in place; from here on a failure
    // leaves the object without one.
    _data->close();
    _data->zipFile = unzOpenBuffer(buffer, size);
    if (_data->zipFile == nullptr) {
        return false;
    }
    setFilter(std::string());
    return true;
}

// Rebuilds the index with the entries whose names start with the filter; an empty filter keeps
// them all. True means that an archive was open, not that something matched.
bool ZipFile::setFilter(const std::string& filter)
{
    if (_data == nullptr || _data->zipFile == nullptr) {
        return false;
    }
    _data->fileList.clear();
    char name[kIndexNameLength + 1];
    unz_file_info64 info;
    int status = unzGoToFirstFileWithInfo(_data->zipFile, &info, name, kIndexNameLength);
    while (status == UNZ_OK) {
        // A name that fills the whole buffer may arrive without a terminator; the array has one
        // extra byte for it.
        name[kIndexNameLength] = 0;
        unz64_file_pos position;
        if (unzGetFilePos64(_data->zipFile, &position) == UNZ_OK) {
            std::string entry(name);
            if (filter.empty() || entry.compare(0, filter.size(), filter) == 0) {
                // If a name occurs twice, the later entry replaces the earlier one.
                _data->fileList[entry] = ZipEntryInfo{position, info.uncompressed_size};
            }
        }
        status = unzGoToNextFileWithInfo(_data->zipFile, &info, name, kIndexNameLength);
    }
    return true;
}

bool ZipFile::fileExists(const std::string& fileName) const
{
    return _data != nullptr && _data->fileList.count(fileName) != 0;
}

// Gives the direct children, sorted and without duplicates. With "res/a.png", "res/img/b.png" and
// "res/img/c.png", listing "res" gives "a.png" and "img/".
std::vector<std::string> ZipFile::listFiles(const std::string& directory) const
{
    std::string prefix = directory;
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    std::set<std::string> names;
    for (const auto& [name, info] : _data->fileList) {
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::string rest = name.substr(prefix.size());
        size_t slash = rest.find('/');
        if (slash != std::string::npos) {
            // Keeps the slash, which marks the name as a subdirectory and makes deeper entries
            // collapse into one.
            rest.resize(slash + 1);
        }
        names.insert(rest);
    }
    return {names.begin(), names.end()};
}

// The caller releases the result with free. An empty entry gives a non-null pointer and size 0, so
// test the pointer to detect failure.
unsigned char* ZipFile::getFileData(const std::string& fileName, ssize_t* size)
{
    if (size != nullptr) {
        *size = 0;
    }
    if (_data->zipFile == nullptr || fileName.empty()) {
        return nullptr;
    }
    auto it = _data->fileList.find(fileName);
    if (it == _data->fileList.end()) {
        return nullptr;
    }
    if (unzGoToFilePos64(_data->zipFile, &it->second.position) != UNZ_OK) {
        return nullptr;
    }
    if (unzOpenCurrentFile(_data->zipFile) != UNZ_OK) {
        return nullptr;
    }
    unsigned char* buffer = readCurrentEntry(_data->zipFile, it->second.uncompressedSize);
    if (buffer != nullptr && size != nullptr) {
        *size = static_cast<ssize_t>(it->second.uncompressedSize);
    }
    return buffer;
}

// Copies through a temporary block, which is freed whether or not the target could be resized; a
// failed read leaves the target resized to 0.
bool ZipFile::getFileData(const std::string& fileName, ResizableBuffer* buffer)
{
    ssize_t size = 0;
    unsigned char* bytes = getFileData(fileName, &size);
    if (bytes == nullptr) {
        buffer->resize(0);
        return false;
    }
    bool stored = buffer->resize(static_cast<size_t>(size));
    if (stored && size > 0) {
        std::memcpy(buffer->buffer(), bytes, static_cast<size_t>(size));
    }
    std::free(bytes);
    return stored;
}

// Starts a walk that getNextFilename continues; an empty string means the end or a failure.
std::string ZipFile::getFirstFilename()
{
    if (unzGoToFirstFile(_data->zipFile) != UNZ_OK) {
        return std::string();
    }
    std::string name;
    return getCurrentFileInfo(&name, nullptr) == UNZ_OK ? name : std::string();
}

std::string ZipFile::getNextFilename()
{
    if (unzGoToNextFile(_data->zipFile) != UNZ_OK) {
        return std::string();
    }
    std::string name;
    return getCurrentFileInfo(&name, nullptr) == UNZ_OK ? name : std::string();
}

int ZipFile::getCurrentFileInfo(std::string* filename, unz_file_info64_s* info)
{
    char name[kWalkNameLength + 1];
    unz_file_info64 current;
    int status = unzGetCurrentFileInfo64(_data->zipFile, &current, name, sizeof name, nullptr, 0, nullptr, 0);
    if (status != UNZ_OK) {
        return status;
    }
    // The call was given the full array, so a name too long for it could have filled the last byte
    // as well.
    name[kWalkNameLength] = 0;
    if (filename != nullptr) {
        filename->assign(name);
    }
    if (info != nullptr) {
        *info = current;
    }
    return UNZ_OK;
}

} // namespace kite
