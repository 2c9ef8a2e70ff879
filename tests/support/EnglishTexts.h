#pragma once

// The English texts the program shows, read from the built resources for
// the life of one test and put back as they were for the tests after it.
// Only for test programs that are given SCOUT_RESOURCE_ROOT.
//
// The texts are one table for the whole process, read when first asked for
// through the search paths of that moment: a test that reads them with the
// resources off the paths (or that puts the paths back and reloads) leaves
// every later lookup giving its key. So a test or fixture that looks texts
// up reads them itself once its paths are set, through loadEnglishTexts.

#include "KeptSearchPaths.h"

#include "platform/FileUtils.h"
#include "services/Localization.h"

#include <optional>

namespace kite::test {

// Reads the English texts through the search paths as they are now.
inline void loadEnglishTexts()
{
    kite::FileUtils::getInstance()->purgeCachedEntries();
    Localization::reload(kite::Language::ENGLISH);
}

class EnglishTexts {
public:
    EnglishTexts()
    {
        kite::FileUtils::getInstance()->addSearchPath(SCOUT_RESOURCE_ROOT);
        loadEnglishTexts();
    }
    ~EnglishTexts()
    {
        kept_.reset();
        loadEnglishTexts();
    }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

private:
    std::optional<KeptSearchPaths> kept_{std::in_place};
};

} // namespace kite::test
