#pragma once

#include "platform/FileUtils.h"

namespace kite {

// The file utilities over the application bundle: relative names are
// resources of the bundle, the writable folder is the user's Documents
// folder, and property lists are read and written as XML.
class FileUtilsApple : public FileUtils {
public:
    // The overloads taking callbacks stay visible beside the overrides.
    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;

    FileUtilsApple() = default;
    ~FileUtilsApple() override = default;

    // The bundle's resource folder, which relative names are found in, with
    // a trailing "/".
    static std::string bundleResourceFolder();
    // Every place the resource folder is looked for, each with a trailing
    // "/": the folder MORVANE_SCOUT_RESOURCES names (empty when the variable
    // is not set), which alone is used when set; else the program's own
    // "res" folder, then the installed share folder.
    struct ResourcePlaces {
        std::string named;
        std::string beside;
        std::string installed;
    };
    static ResourcePlaces resourcePlaces();

    std::string getWritablePath() const override;
    ValueMap getValueMapFromFile(const std::string& filename) const override;
    ValueMap getValueMapFromData(const char* bytes, int size) const override;
    bool writeToFile(const ValueMap& dictionary, const std::string& fullPath) const override;
    ValueVector getValueVectorFromFile(const std::string& filename) const override;
    bool createDirectory(const std::string& dirPath) const override;
    bool removeDirectory(const std::string& dirPath) const override;

protected:
    bool isFileExistInternal(const std::string& path) const override;
    std::string getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                      const std::string& filename) const override;
    void compactValueMap(ValueMap& dictionary) const override;
    void compactValueVector(ValueVector& array) const override;
};

} // namespace kite
