/*
 * Writes a file so that its final name appears only once the contents are complete. The
 * constructor opens a stream on a temporary file, the caller writes to it, and place() forces the
 * bytes out and moves the file to its name. Destruction closes the stream and removes a file that
 * was not placed, so early returns, as in writeNewFile, need no cleanup of their own.
 */
#include "platform/NewFile.h"

#include "appkit/FileManager.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace kite {

bool moveWithoutReplacing(const std::string& oldPath, const std::string& newPath)
{
    return appkit::moveWithoutReplacing(oldPath, newPath);
}

NewFile::NewFile(std::string path, FilePlacing placing) : _path(std::move(path)), _placing(placing)
{
    const int fd = appkit::createTemporaryFileBeside(_path, &_temporary);
    if (fd < 0) {
        _temporary.clear();
        return;
    }
    _stream = ::fdopen(fd, "wb");
    if (_stream == nullptr) {
        // close and unlink may overwrite errno, so the fdopen error is kept across them for the
        // caller.
        const int error = errno;
        ::close(fd);
        ::unlink(_temporary.c_str());
        _temporary.clear();
        errno = error;
    }
}

NewFile::~NewFile()
{
    close();
    if (!_placed && !_temporary.empty()) {
        ::unlink(_temporary.c_str());
    }
}

bool NewFile::place()
{
    if (_stream == nullptr || _placed) {
        errno = EBADF;
        return false;
    }
    // fflush hands the stdio buffer to the kernel and fsync sends it to the disk. Both come before
    // the move, or a crash could leave the final name on a file lacking its data.
    if (std::fflush(_stream) != 0 || ::fsync(::fileno(_stream)) != 0) {
        return false;
    }
    const bool moved = _placing == FilePlacing::replacing ? ::rename(_temporary.c_str(), _path.c_str()) == 0
                                                          : moveWithoutReplacing(_temporary, _path);
    if (!moved) {
        return false;
    }
    _placed = true;
    appkit::syncParentFolder(_path);
    return true;
}

bool NewFile::close()
{
    if (_stream == nullptr) {
        return true;
    }
    const bool closed = std::fclose(_stream) == 0;
    _stream = nullptr;
    return closed;
}

std::FILE* NewFile::releaseStream()
{
    if (!_placed) {
        return nullptr;
    }
    // Leaving null behind makes close() in the destructor a no-op, so the stream is not closed
    // twice.
    return std::exchange(_stream, nullptr);
}

bool writeNewFile(const std::string& path, const void* bytes, size_t size, FilePlacing placing)
{
    NewFile file(path, placing);
    if (file.stream() == nullptr) {
        return false;
    }
    if (size > 0 && std::fwrite(bytes, 1, size, file.stream()) != size) {
        return false;
    }
    const bool placed = file.place();
    const int error = errno;
    const bool closed = file.close();
    errno = error;
    return placed && closed;
}

} // namespace kite
