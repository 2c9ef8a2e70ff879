/*
 * Owns the singleton and turns relative file and directory names into full paths. A file lookup
 * goes from the cache to the dictionary and then through search paths and resolution folders until
 * a candidate exists on disk. Replacing the default root, the search paths, the resolution order
 * or the dictionary drops both caches, since cached answers depend on them. Public methods call
 * one another while holding the lock, which works only because the mutex is recursive. The
 * property-list readers and writers at the end are defaults that report nothing read or written
 * until a subclass overrides them.
 */
#include "platform/FileUtils.h"

#include "platform/FileUtilsApple.h"

#include <sys/stat.h>

#include <new>

namespace kite {

FileUtils* FileUtils::_instance = nullptr;
bool FileUtils::_notify = true;

namespace {

bool endsWithSlash(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

// An empty path stays empty; adding a slash would turn "no folder" into the file system root.
std::string withSlash(std::string path)
{
    if (!path.empty() && !endsWithSlash(path)) {
        path += '/';
    }
    return path;
}

} // namespace

FileUtils* FileUtils::getInstance()
{
    // If allocation or init fails, the pointer stays null and the caller gets null; the next call
    // tries again.
    if (_instance == nullptr) {
        _instance = new (std::nothrow) FileUtilsApple();
        if (_instance != nullptr && !_instance->init()) {
            delete _instance;
            _instance = nullptr;
        }
    }
    return _instance;
}

void FileUtils::destroyInstance()
{
    delete _instance;
    // Resetting the pointer lets a later getInstance build a new object instead of returning the
    // deleted one.
    _instance = nullptr;
}

void FileUtils::replaceInstance(FileUtils* instance)
{
    // Passing the current instance must do nothing, or it would be deleted and then stored again.
    // Otherwise the class takes ownership of the new object and uses it as it is, without calling
    // init. After a null, getInstance creates the default one.
    if (instance == _instance) {
        return;
    }
    delete _instance;
    _instance = instance;
}

bool FileUtils::isSafeFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return false;
    }
    // No control character (C0 with NUL, DEL, C1 as UTF-8): a list of files
    // could not show the name, and a terminal would obey it.
    for (size_t i = 0; i < name.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the "below 0x20"
        // test, so every name with non-ASCII letters would be refused without this cast.
        const auto byte = static_cast<unsigned char>(name[i]);
        const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            return false;
        }
    }
    return true;
}

FileUtils::~FileUtils() = default;

bool FileUtils::init()
{
    std::lock_guard lock(_mutex);
    _searchPaths.push_back(_defaultResourceRoot);
    // Adds an empty folder, meaning "directly in the search path". With no entry at all the inner
    // lookup loop would not run and no relative name could be found.
    _resolutionOrder.emplace_back();
    return true;
}

void FileUtils::purgeCachedEntries()
{
    std::lock_guard lock(_mutex);
    // Only successful lookups are cached, so a purge matters after files have moved or gone, or
    // when a better match has appeared.
    _fullPathCache.clear();
    _directoryCache.clear();
}

std::unordered_map<std::string, std::string> FileUtils::getFullPathCache() const
{
    std::lock_guard lock(_mutex);
    return _fullPathCache;
}

std::string FileUtils::getDefaultResourceRootPath() const
{
    std::lock_guard lock(_mutex);
    return _defaultResourceRoot;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    std::lock_guard lock(_mutex);
    if (path == _defaultResourceRoot) {
        return;
    }
    _fullPathCache.clear();
    _directoryCache.clear();
    _defaultResourceRoot = withSlash(path);
    // setSearchPaths assigns _givenSearchPaths while reading its argument, so it gets a copy. The
    // call joins the relative paths to the new root, which is why the paths are also kept as they
    // were given.
    const std::vector<std::string> given = _givenSearchPaths;
    setSearchPaths(given);
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::lock_guard lock(_mutex);
    // With the root "/res/", the path "img" becomes "/res/img/", while "/data" becomes "/data/"
    // and ignores the root.
    const std::string full = withSlash(isAbsolutePath(path) ? path : _defaultResourceRoot + path);
    if (front) {
        _givenSearchPaths.insert(_givenSearchPaths.begin(), path);
        _searchPaths.insert(_searchPaths.begin(), full);
    } else {
        _givenSearchPaths.push_back(path);
        _searchPaths.push_back(full);
    }
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    std::lock_guard lock(_mutex);
    _givenSearchPaths = searchPaths;
    _fullPathCache.clear();
    _directoryCache.clear();
    _searchPaths.clear();
    bool hasDefaultRoot = false;
    for (const auto& path : searchPaths) {
        std::string full = (isAbsolutePath(path) ? std::string() : _defaultResourceRoot) + path;
        if (!path.empty() && !endsWithSlash(path)) {
            full += '/';
        }
        // A caller can place the default root by listing it exactly as stored, final slash
        // included. Otherwise it is appended last: root "/res/" with "img" and "/x" gives
        // "/res/img/", "/x/", "/res/".
        hasDefaultRoot = hasDefaultRoot || path == _defaultResourceRoot;
        _searchPaths.push_back(std::move(full));
    }
    if (!hasDefaultRoot) {
        _searchPaths.push_back(_defaultResourceRoot);
    }
}

const std::vector<std::string> FileUtils::getSearchPaths() const
{
    std::lock_guard lock(_mutex);
    return _searchPaths;
}

const std::vector<std::string> FileUtils::getOriginalSearchPaths() const
{
    std::lock_guard lock(_mutex);
    return _givenSearchPaths;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order)
{
    std::lock_guard lock(_mutex);
    // The comparison is with the stored form, so {"hd/", ""} can match but {"hd"} cannot and is
    // processed again.
    if (order == _resolutionOrder) {
        return;
    }
    _fullPathCache.clear();
    _directoryCache.clear();
    _resolutionOrder.clear();
    bool hasEmpty = false;
    for (const auto& directory : order) {
        hasEmpty = hasEmpty || directory.empty();
        _resolutionOrder.push_back(withSlash(directory));
    }
    // Without an empty entry, files lying outside any resolution folder would no longer be found.
    // {"hd"} is stored as "hd/" and then the empty folder.
    if (!hasEmpty) {
        _resolutionOrder.emplace_back();
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::lock_guard lock(_mutex);
    // An appended folder comes after the empty one from init, so a file directly in the search
    // path wins over it; with front set, the new folder is tried first.
    const std::string directory = withSlash(order);
    if (front) {
        _resolutionOrder.insert(_resolutionOrder.begin(), directory);
    } else {
        _resolutionOrder.push_back(directory);
    }
}

const std::vector<std::string> FileUtils::getSearchResolutionsOrder() const
{
    std::lock_guard lock(_mutex);
    return _resolutionOrder;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& dictionary)
{
    std::lock_guard lock(_mutex);
    // Full paths are cached under the requested name, so entries made with the old dictionary
    // would hide the new mapping.
    _fullPathCache.clear();
    _directoryCache.clear();
    if (&dictionary != &_filenameLookup) {
        _filenameLookup = dictionary;
    }
}

std::string FileUtils::getMappedFilename(const std::string& filename) const
{
    std::lock_guard lock(_mutex);
    const auto found = _filenameLookup.find(filename);
    // The mapping is one step: the replacement is not looked up again, and an unknown name comes
    // back unchanged.
    return found == _filenameLookup.end() ? filename : found->second.toString();
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string full = fullPathForFilename(filename);
    if (full.empty()) {
        return;
    }
    // Reading goes through the singleton rather than this object. An empty map counts as failure,
    // and any check that fails from here on leaves the present dictionary and caches untouched.
    const ValueMap dictionary = getInstance()->getValueMapFromFile(full);
    if (dictionary.empty()) {
        return;
    }
    const auto metadata = dictionary.find("metadata");
    if (metadata == dictionary.end() || metadata->second.getKind() != Value::Kind::MAP) {
        return;
    }
    const auto version = metadata->second.getMap().find("version");
    if (version == metadata->second.getMap().end() || version->second.toInt() != 1) {
        return;
    }
    const auto filenames = dictionary.find("filenames");
    if (filenames == dictionary.end() || filenames->second.getKind() != Value::Kind::MAP) {
        return;
    }
    setFilenameLookupDictionary(filenames->second.getMap());
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    std::lock_guard lock(_mutex);
    if (filename.empty()) {
        return {};
    }
    if (isAbsolutePath(filename)) {
        // An absolute name is returned without the dictionary, the cache or a check that the file
        // exists.
        return filename;
    }
    if (const auto cached = _fullPathCache.find(filename); cached != _fullPathCache.end()) {
        return cached->second;
    }
    // Only the search uses the mapped name; the cache entry below is stored under the requested
    // one, so the next call skips both steps.
    const std::string mapped = getMappedFilename(filename);
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            std::string candidate = getPathForFilename(mapped, resolution, searchPath);
            if (!candidate.empty()) {
                _fullPathCache.emplace(filename, candidate);
                return candidate;
            }
        }
    }
    // A miss is not cached, so a file created later is found, at the price of a full search for
    // each failed call.
    return {};
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    // The resolution folder goes between the name's own folder and the file: "ui/a.png" with "hd/"
    // and "/res/" gives "/res/ui/hd/a.png".
    const size_t slash = filename.find_last_of('/');
    const std::string folderPart = slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
    const std::string filePart = slash == std::string::npos ? filename : filename.substr(slash + 1);
    return getFullPathForFilenameWithinDirectory(searchPath + folderPart + resolutionDirectory, filePart);
}

std::string FileUtils::getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                             const std::string& filename) const
{
    const std::string full = withSlash(directory) + filename;
    // An empty string is the "not here" answer that makes fullPathForFilename go on to the next
    // combination.
    return isFileExistInternal(full) ? full : std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    // Keeps the folder of relativeFile, slash included: "b.png" next to "ui/a.plist" gives
    // "ui/b.png". Nothing checks that the result exists.
    const size_t slash = relativeFile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getMappedFilename(filename);
}

bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    // An empty name resolves to an empty path and so counts as missing. A successful check also
    // fills the path cache.
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat status {};
    // stat follows symbolic links, so a link to a directory counts as one; any error, such as
    // denied access, reads as false.
    return ::stat(dirPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string FileUtils::fullPathForDirectory(const std::string& dirPath) const
{
    std::lock_guard lock(_mutex);
    if (dirPath.empty() || isAbsolutePath(dirPath)) {
        return dirPath;
    }
    if (const auto cached = _directoryCache.find(dirPath); cached != _directoryCache.end()) {
        return cached->second;
    }
    const std::string longPath = endsWithSlash(dirPath) ? dirPath : dirPath + '/';
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            // Unlike for files, the resolution folder comes last: "ui" with "/res/" and "hd/"
            // gives "/res/ui/hd/". The dictionary is not consulted.
            std::string candidate = searchPath + longPath + resolution;
            if (!candidate.empty() && isDirectoryExistInternal(candidate)) {
                _directoryCache.emplace(dirPath, candidate);
                return candidate;
            }
        }
    }
    return {};
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    std::lock_guard lock(_mutex);
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    if (const auto cached = _directoryCache.find(dirPath); cached != _directoryCache.end()) {
        // A cached directory is checked on disk again, so one removed since then is reported as
        // missing; fullPathForDirectory returns its cached path without that check.
        return isDirectoryExistInternal(cached->second);
    }
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            const std::string path = fullPathForDirectory(searchPath + dirPath + resolution);
            if (isDirectoryExistInternal(path)) {
                _directoryCache.emplace(dirPath, path);
                return true;
            }
        }
    }
    return false;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    std::lock_guard lock(_mutex);
    // Stored exactly as given; no slash is added and the caches stay valid, because lookups do not
    // use this path.
    _writablePathOverride = writablePath;
}

void FileUtils::setNotifyFlag(bool notify)
{
    // The flag is static, so it is shared by all instances and outlives replaceInstance and
    // destroyInstance.
    _notify = notify;
}

bool FileUtils::isNotifyFlag() const
{
    return _notify;
}

ValueMap FileUtils::getValueMapFromFile(const std::string&) const
{
    // With this default, loadFilenameLookupDictionaryFromFile stops early and changes nothing.
    return {};
}

ValueMap FileUtils::getValueMapFromData(const char*, int) const
{
    return {};
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&) const
{
    // Returns false so that a caller does not take the unwritten map for saved.
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) const
{
    return {};
}

// Both compact hooks leave the container as it is unless a subclass overrides them.
void FileUtils::compactValueMap(ValueMap&) const {}

void FileUtils::compactValueVector(ValueVector&) const {}

} // namespace kite
