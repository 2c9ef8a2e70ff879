#include "appkit/UserDefaults.h"

#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"

#include <cstdio>
#include <memory>

namespace appkit {

namespace {

std::mutex standardMutex;
std::unique_ptr<UserDefaults> standardStore;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardStore) {
        standardStore = std::make_unique<UserDefaults>(standardFolder(StandardFolder::Config) +
                                                       "/morvane-scout/defaults.plist");
    }
    return *standardStore;
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(standardMutex);
    standardStore.reset();
}

UserDefaults::UserDefaults(std::string path) : _path(std::move(path)) {
    const auto text = contentsAtPath(_path);
    if (!text) {
        return;
    }
    auto root = parsePropertyList(text->data(), text->size());
    if (root && root->type() == PlistValue::Type::Dictionary) {
        _entries = std::move(root->dictionary());
    } else {
        std::fprintf(stderr, "user defaults: %s is not a property-list dictionary; starting empty\n", _path.c_str());
    }
}

UserDefaults::~UserDefaults() {
    synchronize();
}

std::optional<PlistValue> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(_mutex);
    const auto found = _entries.find(key);
    if (found == _entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto object = objectForKey(key);
    if (!object || object->type() != PlistValue::Type::String) {
        return std::nullopt;
    }
    return object->string();
}

std::optional<PlistValue::Bytes> UserDefaults::dataForKey(const std::string& key) const {
    auto object = objectForKey(key);
    if (!object || object->type() != PlistValue::Type::Data) {
        return std::nullopt;
    }
    return object->data();
}

void UserDefaults::setObject(const std::string& key, PlistValue value) {
    std::lock_guard lock(_mutex);
    _entries.insert_or_assign(key, std::move(value));
    _dirty = true;
}

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard lock(_mutex);
    if (_entries.erase(key) > 0) {
        _dirty = true;
    }
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(_mutex);
    if (!_dirty) {
        return true;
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
