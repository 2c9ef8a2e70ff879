#pragma once

// The settings store read from and written to folders a test gives, for the
// guard's life. Both stores are one per process and keep the path they were
// opened with: without dropping them a later test would read the settings an
// earlier one wrote, into a folder that may be gone. So the guard drops them
// on the way in and out, and puts the standard folders back.

#include "appkit/StandardFolders.h"
#include "appkit/UserDefaults.h"
#include "platform/UserDefault.h"

#include <string>

namespace kite::test {

class ScratchSettings {
public:
    ScratchSettings(const std::string& config, const std::string& caches)
    {
        appkit::setStandardFolderOverride(appkit::StandardFolder::Config, config);
        appkit::setStandardFolderOverride(appkit::StandardFolder::Caches, caches);
        reopen();
    }
    ~ScratchSettings()
    {
        reopen();
        appkit::setStandardFolderOverride(appkit::StandardFolder::Config, "");
        appkit::setStandardFolderOverride(appkit::StandardFolder::Caches, "");
    }
    ScratchSettings(const ScratchSettings&) = delete;
    ScratchSettings& operator=(const ScratchSettings&) = delete;

    // Writes the settings and reads them back as a new process would.
    static void reopen()
    {
        kite::UserDefault::destroyInstance();
        appkit::UserDefaults::resetStandard();
    }
};

} // namespace kite::test
