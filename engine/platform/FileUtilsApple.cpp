/*
 * Serves file requests from the application bundle and the file system. A leading "/" decides the
 * route in the lookups: such a path is checked on disk, while anything else is looked up as a
 * bundle resource. Property list files are parsed into a plist tree, checked for the expected root
 * type and then converted to engine values. Writing goes through the base class, which calls back
 * into the compacting methods here first.
 */
#include "platform/FileUtilsApple.h"

#include "appkit/Bundle.h"
#include "appkit/FileManager.h"
#include "appkit/PropertyList.h"
#include "appkit/StandardFolders.h"
#include "console/Log.h"
#include "platform/PropertyListValues.h"

#include <ftw.h>

#include <cstdio>

namespace kite {

namespace {

// Called by nftw for each visited entry. The non-zero return stops the walk at the first entry
// that can't be removed, and nftw hands that value back to removeDirectory.
int removeVisitedLogging(const char* path, const struct stat*, int, FTW*)
{
    if (std::remove(path) != 0) {
        logError("Fail to remove: %s ", path);
        return -1;
    }
    return 0;
}

// An unreadable file gives nullopt here, so the caller needs only one check for reading and
// parsing together.
std::optional<appkit::PlistValue> readPropertyListFile(const std::string& path)
{
    const auto text = appkit::contentsAtPath(path);
    return text ? appkit::parsePropertyList(text->data(), text->size()) : std::nullopt;
}

} // namespace

std::string FileUtilsApple::bundleResourceFolder()
{
    return appkit::bundleResourceRoot() + "/";
}

FileUtilsApple::ResourcePlaces FileUtilsApple::resourcePlaces()
{
    const appkit::BundleResourcePlaces places = appkit::bundleResourcePlaces();
    const auto asFolder = [](const std::string& path) {
        // An empty path stays empty, because "/" would turn "not set" into the root folder. "res"
        // becomes "res/", and "res/" is kept as it is.
        return path.empty() || path.back() == '/' ? path : path + "/";
    };
    return {asFolder(places.named), asFolder(places.beside), asFolder(places.installed)};
}

std::string FileUtilsApple::getWritablePath() const
{
    // The lock covers both the test and the copy of the override, so the string can't change
    // between them under the same mutex. The override is returned as stored, with no "/" added.
    std::lock_guard lock(_mutex);
    if (!_writablePathOverride.empty()) {
        return _writablePathOverride;
    }
    return appkit::standardFolder(appkit::StandardFolder::Documents) + "/";
}

bool FileUtilsApple::isFileExistInternal(const std::string& path) const
{
    if (path.empty()) {
        return false;
    }
    if (path[0] == '/') {
        return appkit::fileExistsAtPath(path);
    }
    // Splits after the last "/": "ui/button.png" gives folder "ui/" and name "button.png", while
    // "button.png" gives an empty folder.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return !appkit::bundlePathForResource(name, folder).empty();
}

std::string FileUtilsApple::getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                                  const std::string& filename) const
{
    // The two parts are joined as they stand, so an absolute directory must end in "/". An empty
    // result means the file was not found there.
    if (!directory.empty() && directory[0] == '/') {
        const std::string full = directory + filename;
        return appkit::fileExistsAtPath(full) ? full : std::string();
    }
    return appkit::bundlePathForResource(filename, directory);
}

bool FileUtilsApple::createDirectory(const std::string& dirPath) const
{
    // An existing folder counts as success, and the short circuit then skips the creating call.
    return isDirectoryExist(dirPath) || appkit::createDirectoryAtPath(dirPath);
}

bool FileUtilsApple::removeDirectory(const std::string& dirPath) const
{
    if (dirPath.empty()) {
        return false;
    }
    // FTW_DEPTH visits a folder's contents before the folder, which std::remove needs because it
    // deletes only empty folders. FTW_PHYS doesn't follow symbolic links, so the link goes and its
    // target stays. 64 limits the folders nftw holds open at once.
    return ::nftw(dirPath.c_str(), removeVisitedLogging, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) const
{
    // A file that can't be opened leaves the data empty, which getValueMapFromData turns into an
    // empty map.
    const Data data = getInstance()->getDataFromFile(filename);
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()));
}

ValueMap FileUtilsApple::getValueMapFromData(const char* bytes, int size) const
{
    if (bytes == nullptr || size <= 0) {
        return {};
    }
    const auto root = appkit::parsePropertyList(bytes, static_cast<size_t>(size));
    // A list whose root is an array also gives an empty map, so callers can't tell a failure from
    // an empty dictionary.
    if (!root || root->type() != appkit::PlistValue::Type::Dictionary) {
        return {};
    }
    Value converted = valueFromPlist(*root);
    // The converted value is local, so its map can be moved out instead of copied.
    return std::move(converted.getMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) const
{
    const auto root = readPropertyListFile(fullPathForFilename(filename));
    if (!root || root->type() != appkit::PlistValue::Type::Array) {
        return {};
    }
    Value converted = valueFromPlist(*root);
    return std::move(converted.getVector());
}

bool FileUtilsApple::writeToFile(const ValueMap& dictionary, const std::string& fullPath) const
{
    return writeValueMapToFile(dictionary, fullPath);
}

// Erases empty values in place, since a property list has no null. The kind is tested before
// descending, so a nested container that ends up empty is kept: {a: none, b: {c: none}} becomes
// {b: {}}.
void FileUtilsApple::compactValueMap(ValueMap& dictionary) const
{
    for (auto entry = dictionary.begin(); entry != dictionary.end();) {
        Value& value = entry->second;
        if (value.getKind() == Value::Kind::NONE) {
            // erase returns the following entry, so the loop must not advance again or it would
            // skip one.
            entry = dictionary.erase(entry);
            continue;
        }
        if (value.getKind() == Value::Kind::MAP) {
            compactValueMap(value.getMap());
        } else if (value.getKind() == Value::Kind::VECTOR) {
            compactValueVector(value.getVector());
        }
        ++entry;
    }
}

// Same walk for arrays. Erasing shifts later items forward, so positions change: [1, none, 3]
// becomes [1, 3].
void FileUtilsApple::compactValueVector(ValueVector& array) const
{
    for (auto item = array.begin(); item != array.end();) {
        if (item->getKind() == Value::Kind::NONE) {
            item = array.erase(item);
            continue;
        }
        if (item->getKind() == Value::Kind::MAP) {
            compactValueMap(item->getMap());
        } else if (item->getKind() == Value::Kind::VECTOR) {
            compactValueVector(item->getVector());
        }
        ++item;
    }
}

} // namespace kite
