#pragma once

#include <string>

// One running program per documents folder: flock on the folder's TEMP
// itself and on a lock file in it, held for the life of the object. The
// folder's lock is the one a person cannot undo while the history is in it
// (removing the lock file's name leaves it held); the file's is the one
// earlier builds take, so that they and this one keep out of each other's
// way. The system lets go of both when the process ends, however it ends,
// so nothing a killed session leaves behind blocks a later start.
class InstanceLock {
public:
    static constexpr const char* fileName = "instance.lock";

    enum class Result {
        Held,          // this object holds the lock
        HeldByAnother, // a running program holds it: its files are in use
        // The folder takes no change and the file cannot be opened: nothing is
        // held, and no program can change anything there either.
        Unchangeable,
        // The lock cannot be taken in a folder that takes changes (a link or a
        // folder in the file's place, a file that will not open, reason says
        // why): nothing is held, so this program must change nothing there.
        Unavailable,
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // folder ends with "/".
    Result acquire(const std::string& folder);
    const std::string& reason() const { return reason_; }

private:
    // The folder's own lock: Held, or why not.
    Result lockFolder(const std::string& folder);

    int fd_ = -1;
    int folderFd_ = -1;
    std::string reason_;
};
