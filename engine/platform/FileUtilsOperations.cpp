/*
 * Implements the synchronous file operations on POSIX calls, with minizip for archive entries.
 * Reading centres on getContents, which resolves a name, checks the file and fills a resizable
 * buffer; the string and data readers only wrap it. Both listing methods walk a folder with
 * DirectoryReader, one for a single level and one by recursion. Failures come back as a status,
 * false, null or an empty result, and some operations also leave the reason in errno.
 */
#include "platform/FileUtils.h"
#include "platform/NewFile.h"

#include "appkit/FileManager.h"
#include "console/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

// Both limits count characters without the terminating null, as they are compared with size() and
// strlen().
constexpr size_t maxPathLength = 4095;
constexpr size_t maxNameLength = 255;

// Reads one folder's entries, one open stream at a time.
class DirectoryReader {
public:
    explicit DirectoryReader(const std::string& path) : _path(path)
    {
        // Trailing separators go so that describe can add exactly one: "/tmp//" becomes "/tmp".
        // The size test keeps a lone "/" from becoming empty.
        while (_path.size() > 1 && (_path.back() == '/' || _path.back() == '\\')) {
            _path.pop_back();
        }
        // Returning here leaves stream and entry null, so hasNext is false at once. A failed
        // opendir ends the same way through advance.
        if (path.empty() || path.size() > maxPathLength) {
            return;
        }
        _stream = ::opendir(_path.c_str());
        advance();
    }
    ~DirectoryReader()
    {
        if (_stream != nullptr) {
            ::closedir(_stream);
        }
    }
    // A copy would share the stream and close it a second time.
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool hasNext() const { return _entry != nullptr; }
    void advance() { _entry = _stream == nullptr ? nullptr : ::readdir(_stream); }

    // The current entry's path (with "/" added for a folder) and whether it
    // is a folder; false when the entry cannot be described.
    bool describe(std::string* entryPath, bool* isFolder, const char** name) const
    {
        // Needs a current entry, so hasNext must have been true. The 1 counts the joining "/".
        const size_t nameLength = std::strlen(_entry->d_name);
        if (nameLength > maxNameLength || _path.size() + 1 + nameLength > maxPathLength) {
            return false;
        }
        *entryPath = _path + "/" + _entry->d_name;
        struct stat status {};
        if (::stat(entryPath->c_str(), &status) != 0) {
            return false;
        }
        *isFolder = S_ISDIR(status.st_mode);
        if (*isFolder) {
            *entryPath += '/';
        }
        *name = _entry->d_name;
        // The name handed out points into the current entry, so it may be used only until the next
        // advance or the end of the reader.
        return true;
    }

private:
    std::string _path;
    DIR* _stream = nullptr;
    // Belongs to the stream and must not be freed; the next readdir may overwrite it.
    dirent* _entry = nullptr;
};

bool isDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

int removeVisited(const char* path, const struct stat*, int, FTW*)
{
    if (std::remove(path) != 0) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
        // Stops the walk and becomes nftw's own result, which removeDirectory compares with -1.
        return -1;
    }
    return 0;
}

} // namespace

// The buffer is left untouched by failures before the resize, so a caller's old contents survive a
// missing file.
FileReadStatus FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer) const
{
    if (filename.empty()) {
        return FileReadStatus::NotFound;
    }
    FileUtils* self = getInstance();
    const std::string full = self->fullPathForFilename(filename);
    if (full.empty()) {
        return FileReadStatus::NotFound;
    }
    const std::string path = self->getPathForFileOpen(full);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return FileReadStatus::ReadFailed;
    }
    // Folders, pipes and devices are refused, because their st_size doesn't tell how much can be
    // read.
    if (!S_ISREG(status.st_mode)) {
        return FileReadStatus::NotRegularFile;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return FileReadStatus::OpenFailed;
    }
    const auto size = static_cast<size_t>(status.st_size);
    // Must come before the read, as fread writes straight into the buffer's memory.
    if (!buffer->resize(size)) {
        std::fclose(file);
        return FileReadStatus::ReadFailed;
    }
    const size_t read = size == 0 ? 0 : std::fread(buffer->buffer(), 1, size, file);
    std::fclose(file);
    // On a short read the buffer is cut to what arrived: with 60 of 100 bytes it holds 60, and the
    // status is still ReadFailed.
    if (read < size) {
        buffer->resize(read);
        return FileReadStatus::ReadFailed;
    }
    return FileReadStatus::Ok;
}

// The status is dropped, so a missing file and an empty one both give "", and a short read gives
// the part that was read.
std::string FileUtils::getStringFromFile(const std::string& filename) const
{
    std::string text;
    ResizableBufferAdapter<std::string> buffer(&text);
    getContents(filename, &buffer);
    return text;
}

Data FileUtils::getDataFromFile(const std::string& filename) const
{
    Data data;
    ResizableBufferAdapter<Data> buffer(&data);
    getContents(filename, &buffer);
    return data;
}

// Returns a malloc buffer that the caller must release with free, or null with *size at 0 on
// failure.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipPath, const std::string& filename,
                                             int64_t* size) const
{
    *size = 0;
    if (zipPath.empty()) {
        return nullptr;
    }
    unzFile archive = unzOpen(getInstance()->getPathForFileOpen(zipPath).c_str());
    if (archive == nullptr) {
        return nullptr;
    }
    unsigned char* bytes = nullptr;
    unz_file_info info{};
    char name[260];
    // The order matters: locating selects the entry that the next two calls work on. The 1 asks
    // for a case-sensitive name match.
    if (unzLocateFile(archive, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(archive) == UNZ_OK) {
        const auto length = static_cast<unsigned>(info.uncompressed_size);
        // malloc(0) may return null, which would look like a failure. Asking for one byte gives an
        // empty entry a non-null result with size 0.
        bytes = static_cast<unsigned char*>(std::malloc(length == 0 ? 1 : length));
        const int read = bytes == nullptr ? -1 : unzReadCurrentFile(archive, bytes, length);
        // Closing checks the CRC once the whole entry has been read.
        const int closed = unzCloseCurrentFile(archive);
        // The tests run left to right, so a failed allocation, which sets read to -1, never
        // reaches the cast or crc32.
        const bool whole = read >= 0 && static_cast<unsigned>(read) == length && closed == UNZ_OK &&
                           crc32(0, bytes, length) == info.crc;
        if (whole) {
            *size = length;
        } else {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    unzClose(archive);
    return bytes;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) const
{
    const std::string path = getInstance()->getPathForFileOpen(fullPath);
    return appkit::writeFileAtomically(path, data.getBytes(), static_cast<size_t>(data.getSize()));
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& fullPath) const
{
    const std::string path = getInstance()->getPathForFileOpen(fullPath);
    return appkit::writeFileAtomically(path, text.data(), text.size());
}

// Returns the path unchanged. Reading, writing and opening archives call it through the shared
// instance just before the file is opened.
std::string FileUtils::getPathForFileOpen(const std::string& path) const
{
    return path;
}

// The result keeps its dot and is in lower case: "Maps/Level.TMX" gives ".tmx" and "a.tar.gz"
// gives ".gz".
std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    const size_t slash = filePath.find_last_of('/');
    const size_t dot = filePath.find_last_of('.');
    // A dot before the last "/" belongs to a folder, so "v1.2/readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    std::string extension = filePath.substr(dot);
    for (char& c : extension) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

bool FileUtils::createDirectory(const std::string& dirPath) const
{
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < dirPath.size(); ++i) {
        if (dirPath[i] == '/' || dirPath[i] == '\\') {
            // Each piece keeps its separator: "/data/save" splits into "/", "data/" and "save",
            // the last one added after the loop.
            pieces.push_back(dirPath.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (!pieces.empty() && start < dirPath.size()) {
        pieces.push_back(dirPath.substr(start));
    }
    std::string running;
    for (const auto& piece : pieces) {
        // Grows the path level by level, here "/", "/data/", "/data/save", so a parent exists
        // before its child is made.
        running += piece;
        if (DIR* folder = ::opendir(running.c_str()); folder != nullptr) {
            ::closedir(folder);
            continue;
        }
        // EEXIST is accepted because another process may create the folder between opendir and
        // mkdir. The process umask still narrows the 0777 mode.
        if (::mkdir(running.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath) const
{
    // -1 covers both a failed removal reported by removeVisited and an error of nftw itself.
    return ::nftw(dirPath.c_str(), removeVisited, 64, FTW_DEPTH | FTW_PHYS) != -1;
}

bool FileUtils::removeFile(const std::string& filePath) const
{
    return std::remove(filePath.c_str()) == 0;
}

// The folder and names are joined without a separator, so dirPath must end in "/".
bool FileUtils::renameFile(const std::string& dirPath, const std::string& oldName, const std::string& newName) const
{
    if (!isSafeFileName(oldName) || !isSafeFileName(newName)) {
        logError("renameFile: refusing unsafe file name");
        // Set after logging, since the log call may change errno itself.
        errno = EINVAL;
        return false;
    }
    const std::string target = dirPath + newName;
    // One call checks and renames, so a target that another process makes
    // in the meantime is never replaced.
    if (moveWithoutReplacing(dirPath + oldName, target)) {
        return true;
    }
    if (errno == EEXIST) {
        logError("renameFile: %s exists already", target.c_str());
    }
    return false;
}

// Unlike the overload above, rename replaces an existing target file.
bool FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath) const
{
    return std::rename(oldFullPath.c_str(), newFullPath.c_str()) == 0;
}

// Two results mark a failure: 0 when a relative name can't be resolved, and -1 when stat fails. An
// empty file gives 0 too.
int64_t FileUtils::getFileSize(const std::string& filepath) const
{
    std::string path = filepath;
    if (!isAbsolutePath(path)) {
        path = fullPathForFilename(path);
        if (path.empty()) {
            return 0;
        }
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return -1;
    }
    return status.st_size;
}

// Lists one level only, as paths prefixed with the resolved folder; folders end in "/".
std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string full = fullPathForDirectory(dirPath);
    if (full.empty() || !isDirectoryExist(full)) {
        return files;
    }
    std::string path;
    bool isFolder = false;
    const char* name = nullptr;
    for (DirectoryReader reader(full); reader.hasNext() && reader.describe(&path, &isFolder, &name); reader.advance()) {
        files.push_back(path);
    }
    return files;
}

// Appends to the vector without clearing it. A folder comes before its own contents, and each
// level keeps its stream open while the levels below are read.
void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    const std::string full = fullPathForDirectory(dirPath);
    if (!isDirectoryExist(full)) {
        return;
    }
    std::string path;
    bool isFolder = false;
    const char* name = nullptr;
    for (DirectoryReader reader(full); reader.hasNext() && reader.describe(&path, &isFolder, &name); reader.advance()) {
        // Without this skip, "." would send the recursion into the same folder again and ".."
        // would climb out of it.
        if (isDotEntry(name)) {
            continue;
        }
        files->push_back(path);
        if (isFolder) {
            listFilesRecursively(path, files);
        }
    }
}

} // namespace kite
