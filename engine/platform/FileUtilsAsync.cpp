/*
 * Gives the file operations a form that takes a callback and does the work away from the calling
 * thread. Each request packs its arguments into a lambda and hands it to performOperationOffthread
 * together with the callback. The lambda calls the overload without a callback on the shared
 * instance, so the file logic exists only once. Names that need the search paths are resolved
 * while the lambda is being built, on the calling thread, so later changes to those paths don't
 * affect a queued request.
 */
#include "platform/FileUtils.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "base/TaskPool.h"
#include "console/Log.h"

namespace kite {

namespace {

// Only kind 0 runs file work, so requests keep their order.
constexpr int fileTaskKind = 0;

} // namespace

// Without a task pool the task is destroyed unrun, so the work is not done and nothing in the task
// reports back. The log line is the only sign of it.
void FileUtils::enqueueOffthread(std::function<void()> task)
{
    TaskPool* pool = TaskPool::getInstance();
    if (pool == nullptr) {
        logError("FileUtils: no task pool; file request dropped");
        return;
    }
    // The pool's own completion callback does nothing and gets a null argument; whatever should
    // follow the work has to be part of the task itself.
    pool->enqueue(
        fileTaskKind, [](void*) {}, nullptr, std::move(task));
}

// Hands the delivery to the scheduler, so it runs on the main thread later and must own whatever
// it uses.
void FileUtils::postToMainThread(std::function<void()> delivery)
{
    Director::getInstance()->getScheduler()->postToMainThread(std::move(delivery));
}

void FileUtils::refuseEmptyCallback()
{
    logError("FileUtils: asynchronous request without a callback refused");
}

void FileUtils::getStringFromFile(const std::string& path, std::function<void(std::string)> callback) const
{
    // The capture initialiser runs here, before queuing, and the body runs later. The lambda holds
    // the resolved string and not a reference to path, which may be gone by then.
    performOperationOffthread([full = fullPathForFilename(path)] { return getInstance()->getStringFromFile(full); },
                              std::move(callback));
}

void FileUtils::getDataFromFile(const std::string& path, std::function<void(Data)> callback) const
{
    performOperationOffthread([full = fullPathForFilename(path)] { return getInstance()->getDataFromFile(full); },
                              std::move(callback));
}

void FileUtils::writeStringToFile(std::string text, const std::string& fullPath,
                                  std::function<void(bool)> callback) const
{
    // The text travels as a separate moved argument and reaches the lambda by reference, which
    // spares a copy of a large payload. fullPath is captured by value and used unresolved.
    performOperationOffthread(
        [fullPath](const std::string& value) { return getInstance()->writeStringToFile(value, fullPath); },
        std::move(callback), std::move(text));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([fullPath](const Data& value) { return getInstance()->writeDataToFile(value, fullPath); },
                              std::move(callback), std::move(data));
}

void FileUtils::writeValueMapToFile(ValueMap dictionary, const std::string& fullPath,
                                    std::function<void(bool)> callback) const
{
    // The map was taken by value, so the caller may go on changing its own copy while the write is
    // pending.
    performOperationOffthread(
        [fullPath](const ValueMap& value) { return getInstance()->writeValueMapToFile(value, fullPath); },
        std::move(callback), std::move(dictionary));
}

void FileUtils::writeValueVectorToFile(ValueVector array, const std::string& fullPath,
                                       std::function<void(bool)> callback) const
{
    performOperationOffthread(
        [fullPath](const ValueVector& value) { return getInstance()->writeValueVectorToFile(value, fullPath); },
        std::move(callback), std::move(array));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) const
{
    performOperationOffthread([full = fullPathForFilename(filename)] { return getInstance()->isFileExist(full); },
                              std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) const
{
    // The folder path is passed on as given, without a search path lookup, unlike the file check
    // above.
    performOperationOffthread([dirPath] { return getInstance()->isDirectoryExist(dirPath); }, std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([dirPath] { return getInstance()->createDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) const
{
    performOperationOffthread([dirPath] { return getInstance()->removeDirectory(dirPath); }, std::move(callback));
}

void FileUtils::removeFile(const std::string& filePath, std::function<void(bool)> callback) const
{
    // The name goes through the same lookup as for reading, so a relative name removes the file
    // that the search finds.
    performOperationOffthread([full = fullPathForFilename(filePath)] { return getInstance()->removeFile(full); },
                              std::move(callback));
}

void FileUtils::renameFile(const std::string& dirPath, const std::string& oldName, const std::string& newName,
                           std::function<void(bool)> callback) const
{
    // Three strings select the overload that joins a folder with two names and refuses to replace
    // an existing target.
    performOperationOffthread(
        [dirPath, oldName, newName] { return getInstance()->renameFile(dirPath, oldName, newName); },
        std::move(callback));
}

void FileUtils::renameFile(const std::string& oldFullPath, const std::string& newFullPath,
                           std::function<void(bool)> callback) const
{
    // Two full paths select the plain rename, which has no such check.
    performOperationOffthread(
        [oldFullPath, newFullPath] { return getInstance()->renameFile(oldFullPath, newFullPath); },
        std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(int64_t)> callback) const
{
    performOperationOffthread([full = fullPathForFilename(filepath)] { return getInstance()->getFileSize(full); },
                              std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath, std::function<void(std::vector<std::string>)> callback) const
{
    // Folders are resolved with fullPathForDirectory, not with the file lookup.
    performOperationOffthread([full = fullPathForDirectory(dirPath)] { return getInstance()->listFiles(full); },
                              std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const
{
    performOperationOffthread(
        [full = fullPathForDirectory(dirPath)] {
            // The synchronous method appends to a vector it is given, so the worker makes its own
            // and returns it as the result for the callback.
            std::vector<std::string> files;
            getInstance()->listFilesRecursively(full, &files);
            return files;
        },
        std::move(callback));
}

} // namespace kite
