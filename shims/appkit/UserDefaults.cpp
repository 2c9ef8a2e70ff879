#include "appkit/UserDefaults.h"

#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace appkit {

namespace {

std::mutex standardMutex;
std::unique_ptr<UserDefaults> standardStore;

bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Renames the file to the first free name of "<path>.unreadable",
// "<path>.unreadable.2", …; the new name, or empty when it cannot be moved.
std::string setAside(const std::string& path)
{
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string kept = path + ".unreadable";
        if (attempt > 1) {
            kept += '.';
            kept += std::to_string(attempt);
        }
        if (fileExistsAtPath(kept)) {
            continue;
        }
        return std::rename(path.c_str(), kept.c_str()) == 0 ? kept : std::string();
    }
    return {};
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    std::lock_guard lock(standardMutex);
    if (!standardStore) {
        standardStore =
            std::make_unique<UserDefaults>(standardFolder(StandardFolder::Config) + "/morvane-scout/defaults.plist");
    }
    return *standardStore;
}

void UserDefaults::resetStandard()
{
    std::lock_guard lock(standardMutex);
    standardStore.reset();
}

UserDefaults::UserDefaults(std::string path) : _path(std::move(path))
{
    if (!isRegularFile(_path)) {
        sayUnlessAbsent();
        return;
    }
    const auto text = contentsAtPath(_path);
    auto root = text ? parsePropertyList(text->data(), text->size()) : std::nullopt;
    if (root && root->type() == PlistValue::Type::Dictionary) {
        _entries = std::move(root->dictionary());
        return;
    }
    // The next write would replace the file, and with it every setting a
    // user might still recover from it by hand.
    const std::string kept = setAside(_path);
    if (kept.empty()) {
        _writable = false;
        say(_path + " cannot be read nor moved aside; starting on defaults and not writing it");
        return;
    }
    say(_path + " cannot be read; it is kept as " + kept + ", starting on defaults");
}

void UserDefaults::sayUnlessAbsent()
{
    struct stat status {};
    if (::stat(_path.c_str(), &status) != 0) {
        return; // a first launch: the first write makes it
    }
    // A folder (or a device) in the file's place is neither read nor moved;
    // every write fails until it is gone, which this says once.
    say(_path + " is " + (S_ISDIR(status.st_mode) ? "a folder" : "not a regular file") +
        ", not a settings file; starting on defaults, which cannot be saved there");
}

void UserDefaults::say(std::string trouble)
{
    std::fprintf(stderr, "user defaults: %s\n", trouble.c_str());
    _trouble = std::move(trouble);
}

UserDefaults::~UserDefaults()
{
    synchronize();
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard lock(_mutex);
    const auto found = _entries.find(key);
    if (found == _entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    auto object = objectForKey(key);
    if (!object || object->type() != PlistValue::Type::String) {
        return std::nullopt;
    }
    return object->string();
}

std::optional<PlistValue::Bytes> UserDefaults::dataForKey(const std::string& key) const
{
    auto object = objectForKey(key);
    if (!object || object->type() != PlistValue::Type::Data) {
        return std::nullopt;
    }
    return object->data();
}

void UserDefaults::setObject(const std::string& key, PlistValue value)
{
    std::lock_guard lock(_mutex);
    _entries.insert_or_assign(key, std::move(value));
    _dirty = true;
}

void UserDefaults::removeObject(const std::string& key)
{
    std::lock_guard lock(_mutex);
    if (_entries.erase(key) > 0) {
        _dirty = true;
    }
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(_mutex);
    if (!_dirty) {
        return true;
    }
    if (!_writable) {
        return false;
    }
    const std::string text = serializePropertyList(PlistValue(_entries));
    const std::string folder = folderOf(_path);
    if ((!folder.empty() && !createDirectoryAtPath(folder, 0700)) ||
        !writeFileAtomically(_path, text.data(), text.size(), 0600)) {
        return false;
    }
    _dirty = false;
    return true;
}

} // namespace appkit
