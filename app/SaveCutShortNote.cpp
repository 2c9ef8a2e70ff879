#include "SaveCutShortNote.h"

#include "services/SafeFileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

SaveCutShortNote::SaveCutShortNote(const std::string& folder, int folderDescriptor)
    : folder_(folderDescriptor >= 0 ? folderDescriptor : AT_FDCWD),
      name_(folderDescriptor >= 0 ? std::string(fileName) : folder + fileName)
{}

bool SaveCutShortNote::leave(const std::string& captureName) const
{
    if (::unlinkat(folder_, name_.c_str(), 0) != 0 && errno != ENOENT)
        return false;
    const int file = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const std::string line = captureName + "\n";
    bool written = ::write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // On the disk before the wait: the note is there for a program killed
    // while it waits, or a power cut.
    written = ::fsync(file) == 0 && written;
    return ::close(file) == 0 && written;
}

void SaveCutShortNote::remove() const { ::unlinkat(folder_, name_.c_str(), 0); }

std::optional<std::string> SaveCutShortNote::takeAtLaunch() const
{
    // Read-only, not through a link, and no further than a name's length:
    // the folder is the program's, but what stands in it may not be.
    const int file = ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        if (errno != ENOENT)
            remove();
        return std::nullopt;
    }
    struct stat status {};
    std::string text;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        char buffer[maxBytes + 1];
        ssize_t got = 0;
        size_t total = 0;
        while (total < sizeof buffer && (got = ::read(file, buffer + total, sizeof buffer - total)) > 0)
            total += static_cast<size_t>(got);
        if (got >= 0 && total <= maxBytes)
            text.assign(buffer, total);
    }
    ::close(file);
    remove();
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    text.pop_back();
    if (!isTypedFileName(text))
        return std::nullopt;
    return text;
}
