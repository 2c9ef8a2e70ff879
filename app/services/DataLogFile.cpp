/*
 * Guards one stdio file with a mutex and writes log text to it. Opening and creating share
 * openWith and differ only in the function that yields the file handle. openNewDataLog builds on
 * create to find a name that is still free.
 */
#include "services/DataLogFile.h"

#include "services/DataLogText.h"
#include "services/SafeFileNames.h"

#include <cerrno>

// The instance is never deleted, so threads still running at exit do not meet a destroyed object.
DataLogFile* DataLogFile::getInstance()
{
    static DataLogFile* instance = new DataLogFile();
    return instance;
}

DataLogFile::~DataLogFile() { close(); }

bool DataLogFile::open(const std::string& path, const char* mode)
{
    return openWith(path, [&] { return mode ? std::fopen(path.c_str(), mode) : nullptr; });
}

bool DataLogFile::create(const std::string& path)
{
    return openWith(path, [&] { return createFileExclusively(path); });
}

// The opener runs under the lock and only when no file is open, so two threads cannot both open
// one and lose a handle.
bool DataLogFile::openWith(const std::string& path, const std::function<std::FILE*()>& opener)
{
    std::lock_guard lock(mutex);
    if (file)
        return true;
    if (path.empty())
        return false;
    file = opener();
    if (!file)
        return false;
    openPath = path;
    return true;
}

bool DataLogFile::isOpen() const
{
    std::lock_guard lock(mutex);
    return file != nullptr;
}

std::string DataLogFile::path() const
{
    std::lock_guard lock(mutex);
    return openPath;
}

void DataLogFile::close()
{
    std::lock_guard lock(mutex);
    closeLocked();
}

// The caller holds the mutex. write needs this variant, since calling close there would lock the
// same non-recursive mutex twice.
void DataLogFile::closeLocked()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    openPath.clear();
}

bool DataLogFile::write(const std::string& text) { return write(text.data(), text.size()); }

bool DataLogFile::write(const void* bytes, size_t length)
{
    std::lock_guard lock(mutex);
    if (!file || !bytes)
        return false;
    if (length == 0)
        return true;
    // Flushed per write so that a full disk shows at once and a crash loses
    // no rows already reported as written.
    if (std::fwrite(bytes, 1, length, file) != length || std::fflush(file) != 0) {
        closeLocked();
        return false;
    }
    return true;
}

// If log is already open, the first create returns true and the old file stays in use.
bool openNewDataLog(DataLogFile& log, const std::string& directory, std::time_t now)
{
    constexpr int maxAttempts = 1000;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        // Refused instead of truncating a log that already has this name.
        if (log.create(directory + dataLogFileName(now, attempt)))
            return true;
        // Another error, such as a missing folder, would not go away with a different name.
        if (errno != EEXIST)
            return false;
    }
    return false;
}
