#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

// The one open CSV data log of the process. The device threads write rows
// while a disconnect or a reset may close the file from another thread, so
// every operation holds the object's lock.
class DataLogFile {
public:
    static DataLogFile* getInstance();

    DataLogFile() = default;
    ~DataLogFile();
    DataLogFile(const DataLogFile&) = delete;
    DataLogFile& operator=(const DataLogFile&) = delete;

    // Opens path with a C stdio mode. An open file stays open (true, the
    // old path kept); an empty path or a failed open gives false with
    // nothing stored, and errno tells why the open failed.
    bool open(const std::string& path, const char* mode);
    // The same for a file that must not exist yet, made readable by its
    // owner only (a log holds the site's network names and levels); an
    // existing file is refused with errno EEXIST.
    bool create(const std::string& path);
    bool isOpen() const;
    // The open file's path; empty while closed.
    std::string path() const;
    // Closes the open file, if any.
    void close();

    // Appends all bytes; false when closed. A short write (disk full) closes
    // the file so that nothing more goes into it. Empty input writes nothing
    // and is true while open.
    bool write(const std::string& text);
    bool write(const void* bytes, size_t length);

private:
    bool openWith(const std::string& path, const std::function<std::FILE*()>& opener);
    void closeLocked();

    mutable std::mutex mutex;
    std::string openPath;
    std::FILE* file = nullptr;
};

// Opens a new log "Tobrelin_<yyyymmdd>_<hhmmss>.csv" in directory (which
// ends with "/"), stamped with the local time of now. An existing file is
// never replaced: a second log in the same second gets "_2", "_3", ...
// before ".csv". False when no name could be opened.
bool openNewDataLog(DataLogFile& log, const std::string& directory, std::time_t now);
