#pragma once

#include "base/Data.h"
#include "base/Value.h"
#include "platform/ResizableBuffer.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

// The result of FileUtils::getContents.
enum class FileReadStatus : int {
    Ok = 0,
    NotFound = 1,
    OpenFailed = 2,
    ReadFailed = 3,
    NotRegularFile = 7,
};

// The engine's one way to files. Relative names are resolved by trying every
// search path (outer) with every resolution folder (inner), after the
// lookup dictionary has replaced the name; found paths are cached under the
// requested name. Search paths and resolution folders end with "/" or are
// empty, so joining is concatenation. Resolution is guarded by one
// recursive mutex; the file operations themselves take no lock.
//
// Each operation taking a callback runs its synchronous twin on the task
// pool's kind-0 worker, one request at a time in request order, and hands
// the result to the callback on the main thread in a later scheduler step.
// Names are resolved when the request is made where the twin takes a
// name; a request with an empty callback is refused (logged).
class FileUtils {
public:
    // The singleton, made on first use as the platform subclass.
    static FileUtils* getInstance();
    static void destroyInstance();
    static void replaceInstance(FileUtils* instance);

    // True when name is one file name: not empty, not "." or "..", without
    // "/" or NUL. Callers joining a folder and a user's name check it first.
    static bool isSafeFileName(const std::string& name);

    virtual ~FileUtils();

    virtual void purgeCachedEntries();
    // A copy of the names resolved so far, each with the full path found.
    std::unordered_map<std::string, std::string> getFullPathCache() const;

    virtual std::string getStringFromFile(const std::string& filename) const;
    virtual void getStringFromFile(const std::string& path, std::function<void(std::string)> callback) const;
    virtual Data getDataFromFile(const std::string& filename) const;
    virtual void getDataFromFile(const std::string& path, std::function<void(Data)> callback) const;
    virtual FileReadStatus getContents(const std::string& filename, ResizableBuffer* buffer) const;
    // One entry of a zip archive (zipPath is not resolved), malloc'ed for
    // the caller to free; null unless the whole entry was read and its CRC
    // checked. *size is 0 unless an entry is returned.
    virtual unsigned char* getFileDataFromZip(const std::string& zipPath, const std::string& filename,
                                              int64_t* size) const;

    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& dictionary);
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& order);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string> getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string> getSearchPaths() const;
    virtual const std::vector<std::string> getOriginalSearchPaths() const;
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);
    virtual void setNotifyFlag(bool notify);
    virtual bool isNotifyFlag() const;

    virtual ValueMap getValueMapFromFile(const std::string& filename) const;
    virtual ValueMap getValueMapFromData(const char* bytes, int size) const;
    virtual bool writeToFile(const ValueMap& dictionary, const std::string& fullPath) const;
    // Writes replace the file only once every byte is on disk; on failure
    // the old file stays as it was.
    virtual bool writeStringToFile(const std::string& text, const std::string& fullPath) const;
    virtual void writeStringToFile(std::string text, const std::string& fullPath,
                                   std::function<void(bool)> callback) const;
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath) const;
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback) const;
    // Writes the map without its none entries (the caller's map is kept).
    virtual bool writeValueMapToFile(const ValueMap& dictionary, const std::string& fullPath) const;
    virtual void writeValueMapToFile(ValueMap dictionary, const std::string& fullPath,
                                     std::function<void(bool)> callback) const;
    virtual bool writeValueVectorToFile(const ValueVector& array, const std::string& fullPath) const;
    virtual void writeValueVectorToFile(ValueVector array, const std::string& fullPath,
                                        std::function<void(bool)> callback) const;
    virtual std::string getPathForFileOpen(const std::string& path) const;
    virtual ValueVector getValueVectorFromFile(const std::string& filename) const;

    virtual bool isFileExist(const std::string& filename) const;
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback) const;
    // The lower-case extension of the last path component, with its dot.
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual void isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) const;
    virtual bool createDirectory(const std::string& dirPath) const;
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback) const;
    virtual bool removeDirectory(const std::string& dirPath) const;
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) const;
    virtual bool removeFile(const std::string& filePath) const;
    virtual void removeFile(const std::string& filePath, std::function<void(bool)> callback) const;
    // Renames dirPath + oldName to dirPath + newName. Refuses names that are
    // not safe file names (errno EINVAL) and an existing target (EEXIST);
    // any other failure leaves the system's errno.
    virtual bool renameFile(const std::string& dirPath, const std::string& oldName, const std::string& newName) const;
    virtual void renameFile(const std::string& dirPath, const std::string& oldName, const std::string& newName,
                            std::function<void(bool)> callback) const;
    virtual bool renameFile(const std::string& oldFullPath, const std::string& newFullPath) const;
    virtual void renameFile(const std::string& oldFullPath, const std::string& newFullPath,
                            std::function<void(bool)> callback) const;
    virtual int64_t getFileSize(const std::string& filepath) const;
    virtual void getFileSize(const std::string& filepath, std::function<void(int64_t)> callback) const;
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    virtual void listFilesAsync(const std::string& dirPath,
                                std::function<void(std::vector<std::string>)> callback) const;
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback) const;

    virtual std::string getMappedFilename(const std::string& filename) const;

protected:
    FileUtils() = default;

    virtual bool init();
    virtual bool isFileExistInternal(const std::string& path) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForFilenameWithinDirectory(const std::string& directory,
                                                              const std::string& filename) const;
    virtual std::string fullPathForDirectory(const std::string& dirPath) const;
    virtual void compactValueMap(ValueMap& dictionary) const;
    virtual void compactValueVector(ValueVector& array) const;

public:
    std::string getDefaultResourceRootPath() const;
    void setDefaultResourceRootPath(const std::string& path);
    void addSearchPath(const std::string& path, bool front = false);

protected:
    // Queues operation(extra...) for the worker and delivers its result to
    // callback on the main thread. The extra arguments (the value to write)
    // are moved into the request.
    template <typename Operation, typename Callback, typename... Extra>
    void performOperationOffthread(Operation&& operation, Callback&& callback, Extra&&... extra) const
    {
        if (!callback) {
            refuseEmptyCallback();
            return;
        }
        enqueueOffthread([operation = std::forward<Operation>(operation), callback = std::forward<Callback>(callback),
                          ... extra = std::forward<Extra>(extra)]() mutable {
            postToMainThread([callback, result = operation(extra...)]() { callback(result); });
        });
    }

    mutable std::recursive_mutex _mutex;
    ValueMap _filenameLookup;
    std::vector<std::string> _resolutionOrder;
    std::vector<std::string> _searchPaths;
    std::vector<std::string> _givenSearchPaths;
    std::string _defaultResourceRoot;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    mutable std::unordered_map<std::string, std::string> _directoryCache;
    std::string _writablePathOverride;

private:
    static void enqueueOffthread(std::function<void()> task);
    static void postToMainThread(std::function<void()> delivery);
    static void refuseEmptyCallback();

    static FileUtils* _instance;
    static bool _notify;
};

} // namespace kite
