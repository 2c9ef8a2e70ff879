#pragma once

// The file search paths as a test found them, put back when it ends. They
// are kept as they were given, not as resolved: the resolved list holds the
// resource root of the moment, and setting it back would pin that root
// ahead of any root a later test sets (the demo tests point it at files of
// their own, which the pinned root would then hide). The file finder is
// looked up again at the end, as a stage that purges the director takes the
// one there was with it.

#include "platform/FileUtils.h"

#include <string>
#include <vector>

namespace kite::test {

class KeptSearchPaths {
public:
    KeptSearchPaths() = default;
    ~KeptSearchPaths() { kite::FileUtils::getInstance()->setSearchPaths(given_); }
    KeptSearchPaths(const KeptSearchPaths&) = delete;
    KeptSearchPaths& operator=(const KeptSearchPaths&) = delete;

private:
    const std::vector<std::string> given_ = kite::FileUtils::getInstance()->getOriginalSearchPaths();
};

} // namespace kite::test
