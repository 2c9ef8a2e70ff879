#pragma once

#include <string>

// One running program per documents folder: a lock file in the folder's
// TEMP, held with flock for the life of the object. The system lets go of
// the lock when the process ends, however it ends, so the file a killed
// session leaves behind blocks no later start.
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
    int fd_ = -1;
    std::string reason_;
};
