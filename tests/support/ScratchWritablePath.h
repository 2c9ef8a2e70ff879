#pragma once

// The engine's writable path (where the program's own folders are made)
// pointed at a folder a test gives, for the guard's life, and put back to
// what it was so that no later test makes its folders under a removed one.

#include "platform/FileUtils.h"

#include <string>

namespace kite::test {

class ScratchWritablePath {
public:
    explicit ScratchWritablePath(const std::string& folder) { point(folder); }
    ~ScratchWritablePath() { files_->setWritablePath(before_); }
    ScratchWritablePath(const ScratchWritablePath&) = delete;
    ScratchWritablePath& operator=(const ScratchWritablePath&) = delete;

    // Points the path at another folder; a "/" is added when it lacks one.
    void point(const std::string& folder)
    {
        files_->setWritablePath(folder.empty() || folder.back() == '/' ? folder : folder + "/");
    }

private:
    kite::FileUtils* const files_ = kite::FileUtils::getInstance();
    const std::string before_ = files_->getWritablePath();
};

} // namespace kite::test
