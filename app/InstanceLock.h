#pragma once

#include <string>

// One running program per documents folder: flock on the folder's TEMP
// itself and on a lock file in it, and a name of the user's own derived
// from the folder's path (an abstract socket address, which is in no
// folder), held for the life of the object. The name is what keeps a second
// start out when the folder is removed or moved away and made again at the
// same path; the folder's lock is the one a person cannot undo while the
// history is in it (removing the lock file's name leaves it held); the
// file's is the one earlier builds take, so that they and this one keep out
// of each other's way. The system lets go of all three when the process
// ends, however it ends, so nothing a killed session leaves behind blocks a
// later start.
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

    // The folder the lock was taken in, open while the lock is held; -1
    // otherwise. The session writes its own files there through it, so that
    // nothing lands in a folder made later at the same path.
    int folderDescriptor() const { return folderFd_; }
    // False once the folder held is gone from folder's path: removed, or
    // moved away (whatever stands at the path now is another folder).
    // True while nothing is held.
    bool folderStillAt(const std::string& folder) const;

private:
    // The name derived from folder's path: Held, or HeldByAnother. A system
    // that gives no such names leaves the two flocks to keep others out.
    Result lockName(const std::string& folder);
    // The folder's own lock: Held, or why not.
    Result lockFolder(const std::string& folder);
    void releaseAll();

    int fd_ = -1;
    int folderFd_ = -1;
    int nameFd_ = -1;
    std::string reason_;
};
