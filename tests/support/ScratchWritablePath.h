#pragma once

// The engine's writable path (where the program's own folders are made)
// pointed at a folder a test gives, for the guard's life, and put back to
// what it was so that no later test makes its folders under a removed one.
// A path that was the Documents folder's own is put back as no override at
// all: set back by name it would pin the folder of the moment ahead of one
// a later test chooses.

#include "appkit/StandardFolders.h"
#include "platform/FileUtils.h"

#include <string>

namespace kite::test {

class ScratchWritablePath {
public:
    explicit ScratchWritablePath(const std::string& folder) { point(folder); }
    ~ScratchWritablePath() { kite::FileUtils::getInstance()->setWritablePath(before_); }
    ScratchWritablePath(const ScratchWritablePath&) = delete;
    ScratchWritablePath& operator=(const ScratchWritablePath&) = delete;

    // Points the path at another folder; a "/" is added when it lacks one.
    void point(const std::string& folder)
    {
        kite::FileUtils::getInstance()->setWritablePath(folder.empty() || folder.back() == '/' ? folder : folder + "/");
    }

private:
    static std::string overrideInPlace()
    {
        const std::string path = kite::FileUtils::getInstance()->getWritablePath();
        return path == appkit::standardFolder(appkit::StandardFolder::Documents) + "/" ? std::string() : path;
    }

    const std::string before_ = overrideInPlace();
};

} // namespace kite::test
