#include "appkit/UserDefaults.h"

#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

namespace appkit {

namespace {

std::mutex standardMutex;
std::unique_ptr<UserDefaults> standardStore;
UserDefaultsSettling standardSettling;

bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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
        standardStore = std::make_unique<UserDefaults>(
            standardFolder(StandardFolder::Config) + "/morvane-scout/defaults.plist", standardSettling);
    }
    return *standardStore;
}

void UserDefaults::resetStandard()
{
    std::lock_guard lock(standardMutex);
    standardStore.reset();
}

void UserDefaults::setStandardSettling(UserDefaultsSettling settling)
{
    std::lock_guard lock(standardMutex);
    standardSettling = std::move(settling);
}

bool UserDefaults::FileStamp::operator==(const FileStamp& other) const
{
    return present == other.present && device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

UserDefaults::FileStamp UserDefaults::stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::optional<PlistValue::Dictionary> UserDefaults::readFile(FileStamp& stamp) const
{
    // Opened without blocking and looked at through the descriptor, so the
    // stamp is that of the bytes read, and a FIFO put at the name holds
    // nothing up.
    const int fd = ::open(_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        stamp = stampOf(_path);
        return std::nullopt;
    }
    struct stat status {};
    std::string text;
    bool whole = false;
    if (::fstat(fd, &status) == 0) {
        stamp = {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
        if (S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) <= maxUserDefaultsFileBytes) {
            char buffer[16384];
            ssize_t got = 0;
            while (text.size() <= maxUserDefaultsFileBytes && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
                text.append(buffer, static_cast<size_t>(got));
            }
            whole = got == 0 && text.size() <= maxUserDefaultsFileBytes;
        }
    }
    ::close(fd);
    if (!whole) {
        return std::nullopt;
    }
    auto root = parsePropertyList(text.data(), text.size());
    if (!root || root->type() != PlistValue::Type::Dictionary) {
        return std::nullopt;
    }
    return std::move(root->dictionary());
}

std::optional<PlistValue::Dictionary> UserDefaults::readSettledFile(FileStamp& stamp) const
{
    const auto deadline = std::chrono::steady_clock::now() + _settling.bound;
    for (;;) {
        auto read = readFile(stamp);
        // Gone, a folder, or too large: no writer makes that whole.
        if (read || !isRegularFile(_path) || static_cast<size_t>(stamp.size) > maxUserDefaultsFileBytes) {
            return read;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        if (_settling.pause) {
            _settling.pause(_settling.step);
        } else {
            std::this_thread::sleep_for(_settling.step);
        }
    }
}

UserDefaults::UserDefaults(std::string path, UserDefaultsSettling settling)
    : _path(std::move(path)), _settling(std::move(settling))
{
    if (!isRegularFile(_path)) {
        sayUnlessAbsent();
        _stamp = stampOf(_path);
        return;
    }
    if (auto entries = readSettledFile(_stamp)) {
        _entries = std::move(*entries);
        return;
    }
    // The next write would replace the file, and with it every setting a
    // user might still recover from it by hand.
    const std::string kept = setAside(_path);
    _stamp = stampOf(_path);
    if (kept.empty()) {
        _writable = false;
        say(_path + " cannot be read nor moved aside; starting on defaults and not writing it");
        return;
    }
    say(_path + " cannot be read; it is kept as " + kept + ", starting on defaults");
}

void UserDefaults::refreshLocked() const
{
    if (stampOf(_path) == _stamp) {
        return;
    }
    FileStamp stamp;
    const bool regular = isRegularFile(_path);
    std::optional<PlistValue::Dictionary> read = regular ? readSettledFile(stamp) : std::nullopt;
    if (!read) {
        // Gone, or not a settings file now, also after the time another
        // program writing it would have taken: the values already read
        // stay, and the next change on disk is read again. Only a file is
        // set aside before a write; a folder put there makes the write fail.
        _stamp = stamp.present ? stamp : stampOf(_path);
        _unreadableOnDisk = regular;
        if (_unreadableOnDisk) {
            std::fprintf(stderr,
                         "user defaults: %s changed on disk and cannot be read; keeping the settings read before\n",
                         _path.c_str());
        }
        return;
    }
    // What this program changed and has not written yet is newer than the
    // file; everything else is the file's.
    for (const std::string& key : _changedKeys) {
        const auto mine = _entries.find(key);
        if (mine == _entries.end()) {
            read->erase(key);
        } else {
            read->insert_or_assign(key, mine->second);
        }
    }
    _entries = std::move(*read);
    _stamp = stamp;
    _unreadableOnDisk = false;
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
    refreshLocked();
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

std::string UserDefaults::takeSetAsideName()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_setAsideName, std::string());
}

void UserDefaults::setObject(const std::string& key, PlistValue value)
{
    std::lock_guard lock(_mutex);
    refreshLocked();
    // The program writes back what it holds; where that is what the key
    // already holds, no write of this key may undo a change another
    // program makes to it before this store's next write.
    const auto held = _entries.find(key);
    if (held != _entries.end() && held->second == value) {
        return;
    }
    _entries.insert_or_assign(key, std::move(value));
    _changedKeys.insert(key);
}

void UserDefaults::removeObject(const std::string& key)
{
    std::lock_guard lock(_mutex);
    refreshLocked();
    if (_entries.erase(key) > 0) {
        _changedKeys.insert(key);
    }
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(_mutex);
    // Nothing changed, but the file went (or something else stands in its
    // place): the settings held here are written again, or the failure
    // said, rather than lost at the next launch.
    if (_changedKeys.empty() && (_entries.empty() || isRegularFile(_path))) {
        return true;
    }
    if (!_writable) {
        return false;
    }
    refreshLocked();
    const std::string folder = folderOf(_path);
    if (!folder.empty() && !createDirectoryAtPath(folder, 0700)) {
        return false;
    }
    if (_unreadableOnDisk) {
        // Written over, whatever another program put there would be lost.
        const std::string kept = setAside(_path);
        if (kept.empty()) {
            return false;
        }
        std::fprintf(stderr, "user defaults: %s cannot be read; it is kept as %s\n", _path.c_str(), kept.c_str());
        _unreadableOnDisk = false;
        _setAsideName = kept;
    }
    const std::string text = serializePropertyList(PlistValue(_entries));
    if (!writeFileAtomically(_path, text.data(), text.size(), 0600)) {
        return false;
    }
    // Taken after the rename: a change another program makes from here on
    // differs from it and is read at the next lookup.
    _stamp = stampOf(_path);
    _changedKeys.clear();
    return true;
}

} // namespace appkit
