#pragma once

// The file search paths as a test found them, put back when it ends. They
// are kept as they were given, not as resolved: the resolved list holds the
// resource root of the moment, and setting it back would pin that root
// ahead of any root a later test sets (the demo tests point it at files of
// their own, which the pinned root would then hide).

#include "platform/FileUtils.h"

#include <string>
#include <vector>

namespace kite::test {

class KeptSearchPaths {
public:
    KeptSearchPaths() = default;
    ~KeptSearchPaths() { files_->setSearchPaths(given_); }
    KeptSearchPaths(const KeptSearchPaths&) = delete;
    KeptSearchPaths& operator=(const KeptSearchPaths&) = delete;

private:
    kite::FileUtils* const files_ = kite::FileUtils::getInstance();
    const std::vector<std::string> given_ = files_->getOriginalSearchPaths();
};

} // namespace kite::test
