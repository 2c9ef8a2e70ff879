#pragma once

// Counts, through inotify, what happens to one file name in a folder while
// the object lives: the opens of the file (each read of it) and the renames
// that put a new file at the name (each atomic rewrite).

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace kite::test {

class FileEvents {
public:
    FileEvents(const std::string& folder, std::string name) : _name(std::move(name))
    {
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0)
            inotify_add_watch(_fd, folder.c_str(), IN_OPEN | IN_MOVED_TO);
    }
    ~FileEvents()
    {
        if (_fd >= 0)
            close(_fd);
    }
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    bool watching() const { return _fd >= 0; }
    int opens()
    {
        drain();
        return _opens;
    }
    int replacements()
    {
        drain();
        return _replacements;
    }

private:
    // The kernel queues an event before the system call that caused it
    // returns, so everything done so far is read here.
    void drain()
    {
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t length = read(_fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0 && _name == event->name) {
                    if (event->mask & IN_OPEN)
                        ++_opens;
                    if (event->mask & IN_MOVED_TO)
                        ++_replacements;
                }
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    std::string _name;
    int _fd = -1;
    int _opens = 0;
    int _replacements = 0;
};

} // namespace kite::test
