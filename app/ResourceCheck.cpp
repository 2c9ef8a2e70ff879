#include "ResourceCheck.h"

#include "services/AppFiles.h"
#include "services/Localization.h"
#include "controller/DemoFiles.h"
#include "platform/FileUtilsApple.h"

#include <string>

namespace {

std::vector<std::string> demoPacketFiles()
{
    std::vector<std::string> files;
    for (int model = 0; const DemoModel* demo = demoModelFor(model); ++model) {
        files.push_back(demoDiscoverFile(*demo));
        files.push_back(demoSettingsFile(*demo));
    }
    return files;
}

std::vector<std::string> localisationFiles()
{
    return {Localization::fileNameFor(kite::Language::ENGLISH), Localization::fileNameFor(kite::Language::JAPANESE)};
}

std::vector<std::string> interfaceFonts()
{
    return {regularFontPath, boldFontPath};
}

// Every kind of resource the program needs, with the files that stand for
// it. Images join this table when the program starts loading them.
struct ResourceKind {
    const char* name;
    std::vector<std::string> (*files)();
};

constexpr ResourceKind requiredResources[] = {
    {"demo packet files", demoPacketFiles},
    {"localisation files", localisationFiles},
    {"interface fonts", interfaceFonts},
};

} // namespace

std::vector<std::string> missingResources()
{
    kite::FileUtils* fileUtils = kite::FileUtils::getInstance();
    const std::string root = kite::FileUtilsApple::bundleResourceFolder();
    std::vector<std::string> lines;
    for (const ResourceKind& kind : requiredResources) {
        const std::vector<std::string> files = kind.files();
        std::vector<std::string> missing;
        for (const std::string& file : files)
            if (!fileUtils->isFileExist(file))
                missing.push_back(file);
        if (missing.empty())
            continue;
        std::string line = std::string("Missing resources: ") + kind.name + " not found in " + root + " (" +
                           std::to_string(missing.size()) + " of " + std::to_string(files.size()) +
                           " missing, the first " + missing.front() + ")";
        lines.push_back(std::move(line));
    }
    return lines;
}
