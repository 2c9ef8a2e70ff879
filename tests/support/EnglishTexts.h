#pragma once

// The English texts the program shows, read from the built resources for
// the life of one test and put back as they were for the tests after it.
// Only for test programs that are given SCOUT_RESOURCE_ROOT.

#include "platform/FileUtils.h"
#include "services/Localization.h"

#include <string>
#include <vector>

namespace kite::test {

class EnglishTexts {
public:
    EnglishTexts()
    {
        files_->addSearchPath(SCOUT_RESOURCE_ROOT);
        files_->purgeCachedEntries();
        Localization::reload(kite::Language::ENGLISH);
    }
    ~EnglishTexts()
    {
        files_->setSearchPaths(paths_);
        files_->purgeCachedEntries();
        Localization::reload(kite::Language::ENGLISH);
    }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    kite::FileUtils* const files_ = kite::FileUtils::getInstance();
    const std::vector<std::string> paths_ = files_->getSearchPaths();
};

} // namespace kite::test
