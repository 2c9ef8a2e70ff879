#pragma once

#include "base/FilePlacing.h"

#include <cstdio>
#include <string>

namespace kite {

// Gives the file at oldPath the name newPath, never replacing anything there
// (errno EEXIST). Where the file system refuses the no-replace flag (NFS,
// FUSE without rename2 answer EINVAL), the name is taken with a hard link
// and the old name dropped, which never replaces either. Both paths are in
// one folder.
bool moveWithoutReplacing(const std::string& oldPath, const std::string& newPath);

// A file written for its owner under a temporary name beside its final one
// (created O_EXCL | O_NOFOLLOW, mode 0600 whatever the umask, so that no
// link or earlier file is ever written through) and moved into place when
// complete. A file never placed is removed with its temporary name.
class NewFile {
public:
    explicit NewFile(std::string path, FilePlacing placing = FilePlacing::withoutReplacing);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Null when the temporary file could not be made (errno set).
    std::FILE* stream() const { return _stream; }
    const std::string& path() const { return _path; }

    // Flushes the written bytes to the disk and gives the file its name.
    // The stream stays open for more writes, to a file now under its name;
    // the destructor closes it. False with errno set (EEXIST when the name
    // is taken and the placing does not replace).
    bool place();
    // Closes the stream; false when a write that was pending failed.
    bool close();
    // Hands the stream of a placed file to the caller, who closes it; null
    // before the file is placed.
    std::FILE* releaseStream();

private:
    std::string _path;
    std::string _temporary;
    FilePlacing _placing;
    std::FILE* _stream = nullptr;
    bool _placed = false;
};

// Writes the bytes as a NewFile and places it; false with errno set.
bool writeNewFile(const std::string& path, const void* bytes, size_t size,
                  FilePlacing placing = FilePlacing::withoutReplacing);

} // namespace kite
