/*
 * Reads, creates and replaces files so that a failed write does not leave a half-written file
 * under the final name. Both writers follow one order: fill a temporary file in the target's
 * folder, fsync it, close it, give it the final name, then sync the folder. They differ in the
 * last move: writeFileAtomically renames over an existing file, while writeNewFileAtPath refuses
 * to replace one. The temporary must share the folder because a rename cannot cross file systems.
 */
#include "appkit/FileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace appkit {

namespace {

// The process umask, read without changing it (umask() would, racily).
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // The value is octal text: "0022" parses to 022, which later turns 0666 into 0644.
            // stoul skips the whitespace after the colon.
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 022;
}

// write may accept fewer bytes than asked, so the loop advances by what was taken and goes on. An
// interrupted call is repeated; any other error ends it with errno still set.
bool writeAll(int fd, const unsigned char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Best effort: the file already has its name by now, so a folder that cannot be opened or synced
// is not reported as a failure.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Hidden, and of a fixed length whatever the final name's, so that the
// temporary name fits wherever the final one does.
constexpr const char* temporaryPattern = ".saving-XXXXXX";

bool isDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

bool fileExistsAtPath(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

std::optional<std::string> contentsAtPath(const std::string& path)
{
    struct stat status {};
    // The check for a regular file comes before fopen, because opening a FIFO could block until a
    // writer appears.
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string contents;
    char chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        contents.append(chunk, count);
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart, so a partial read
    // is not passed off as the whole file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? std::nullopt : std::optional<std::string>(std::move(contents));
}

bool createDirectoryAtPath(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        return false;
    }
    size_t position = 0;
    while (position != std::string::npos) {
        // Searching from position + 1 steps over a leading slash. For "/a/b" the prefixes are "/a"
        // and then "/a/b", where npos makes substr take the whole path and ends the loop.
        position = path.find('/', position + 1);
        const std::string prefix = path.substr(0, position);
        // A failed mkdir is fine when the folder is already there, including one another process
        // has just made.
        if (::mkdir(prefix.c_str(), mode) != 0 && !isDirectory(prefix)) {
            return false;
        }
    }
    return isDirectory(path);
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, std::optional<mode_t> mode)
{
    if (path.empty() || path.back() == '/') {
        return false;
    }
    // Settled before the temporary file exists, since the rename will replace the file whose mode
    // may have to be kept.
    mode_t finalMode = 0;
    if (mode) {
        finalMode = *mode;
    } else if (struct stat old{}; ::stat(path.c_str(), &old) == 0) {
        finalMode = old.st_mode & 07777;
    } else {
        finalMode = 0666 & ~currentUmask();
    }

    std::vector<char> temporary(path.begin(), path.end());
    const std::string suffix = ".tmp.XXXXXX";
    temporary.insert(temporary.end(), suffix.begin(), suffix.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // mkostemp creates the file with mode 0600, so the final mode is set explicitly. fsync
    // precedes the rename, or a power cut could leave the new name on incomplete data.
    const bool written = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fchmod(fd, finalMode) == 0 &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // The rename is tried only after a good write and close; on any failure the temporary file is
    // removed.
    if (!written || !closed || ::rename(temporary.data(), path.c_str()) != 0) {
        ::unlink(temporary.data());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

int createTemporaryFileBeside(const std::string& path, std::string* temporaryPath)
{
    if (path.empty() || path.back() == '/') {
        errno = EINVAL;
        return -1;
    }
    const std::string pattern = folderOf(path) + "/" + temporaryPattern;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp creates with O_CREAT | O_EXCL and mode 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        *temporaryPath = name.data();
    }
    return fd;
}

bool moveWithoutReplacing(const std::string& oldPath, const std::string& newPath)
{
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only errors meaning the flag is unsupported go on to the hard link. Others, such as EEXIST,
    // are the answer itself and stay in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // link fails with EEXIST on any entry at the name.
    if (::link(oldPath.c_str(), newPath.c_str()) != 0) {
        return false;
    }
    ::unlink(oldPath.c_str());
    return true;
}

void syncParentFolder(const std::string& path)
{
    syncFolder(folderOf(path));
}

bool writeNewFileAtPath(const std::string& path, const void* bytes, size_t size)
{
    std::string temporary;
    const int fd = createTemporaryFileBeside(path, &temporary);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, static_cast<const unsigned char*>(bytes), size) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || !moveWithoutReplacing(temporary, path)) {
        // unlink can overwrite errno, so the cause of the failure is kept across the cleanup.
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

} // namespace appkit
