/*
 * Maps full paths and caller-chosen keys to textures and holds one reference on each, loading
 * files either at once or through a background thread. An asynchronous request is owned by the
 * pending list and passes as a raw pointer through the request queue to the loader, which decodes
 * it, and back through the response queue. The main thread then makes the texture, caches it and
 * runs the callback. Each queue has its own mutex, while the map and the pending list belong to
 * the main thread. The loader must be joined before the requests or the cache go away.
 */
#include "renderer/TextureCache.h"

#include "2d/NinePatchImageParser.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"

#include <cstdio>

namespace kite {

namespace {

// Process-wide, so a change affects every cache, but only for loads started afterwards.
std::string alphaSuffix = "@alpha";

struct ImageReleaser {
    void operator()(Image* image) const { image->release(); }
};
using ImageHolder = std::unique_ptr<Image, ImageReleaser>;

// The decoded file, or null.
ImageHolder decodeImage(const std::string& path)
{
    ImageHolder image(new Image);
    return image->initWithImageFile(path) ? std::move(image) : nullptr;
}

// The path decides whether the insets apply and the decoded image supplies them, so this must run
// while the image is still held.
void applyNinePatch(Texture2D* texture, Image* image, const std::string& path)
{
    if (NinePatchImageParser::isNinePatchImage(path)) {
        texture->setSpriteFrameCapInsets(nullptr, NinePatchImageParser(image).parseCapInset());
    }
}

// A texture made from the image in the given format, or null.
Texture2D* textureFromImage(Image* image, backend::PixelFormat format)
{
    auto* texture = new Texture2D;
    if (texture->initWithImage(image, format)) {
        return texture;
    }
    texture->release();
    return nullptr;
}

// setAlphaTexture keeps its own reference, so the one from creation is dropped here. If the alpha
// texture can't be made, the main texture stays usable without it.
void attachAlphaTexture(Texture2D* texture, Image* alphaImage, backend::PixelFormat format)
{
    if (Texture2D* alpha = textureFromImage(alphaImage, format)) {
        texture->setAlphaTexture(alpha);
        alpha->release();
    }
}

} // namespace

// Everything one load needs, from request to callback. The loader writes the images and the two
// result flags before it queues the response under the mutex, and the main thread reads them only
// after taking that mutex.
struct TextureCache::AsyncLoadRequest {
    std::string fileName;
    Callback callback;
    std::string callbackKey;
    // Taken when the request is made, so the loader thread never reads the
    // process-wide setting.
    std::string alphaFileName;
    // Made here on the main thread, as every reference-counted object is;
    // the loader thread only fills them.
    ImageHolder image{new Image};
    ImageHolder alphaImage{new Image};
    backend::PixelFormat pixelFormat = backend::PixelFormat::AUTO;
    bool loadSuccess = false;
    bool alphaLoaded = false;
};

TextureCache::TextureCache()
{
    _textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache()
{
    // The loader uses the queues, the mutexes and raw request pointers, so it has to end before
    // anything is torn down.
    waitForQuit();
    removeAllTextures();
}

std::string TextureCache::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

// The returned texture belongs to the cache; a caller that keeps it must retain it. Null means the
// file wasn't found, didn't decode or couldn't be uploaded, and nothing is cached then, so a later
// call tries again.
Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    if (auto cached = _textures.find(fullPath); cached != _textures.end()) {
        return cached->second;
    }
    ImageHolder image = decodeImage(fullPath);
    if (!image) {
        return nullptr;
    }
    Texture2D* texture = textureFromImage(image.get(), Texture2D::getDefaultAlphaPixelFormat());
    if (!texture) {
        return nullptr;
    }
    _textures.emplace(fullPath, texture);

    const std::string alphaPath = path + alphaSuffix;
    // Only ETC images look for a companion alpha file, named by the requested path plus the
    // suffix: "a.pkm" with "@alpha" gives "a.pkm@alpha". A missing or undecodable companion
    // doesn't fail the load.
    if (image->getFileType() == Image::Format::ETC && !alphaSuffix.empty() &&
        FileUtils::getInstance()->isFileExist(alphaPath)) {
        if (ImageHolder alphaImage = decodeImage(alphaPath)) {
            attachAlphaTexture(texture, alphaImage.get(), Texture2D::getDefaultAlphaPixelFormat());
        }
    }
    applyNinePatch(texture, image.get(), path);
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    return findOrAdd(_textures, key, [&] { return textureFromImage(image, Texture2D::getDefaultAlphaPixelFormat()); });
}

void TextureCache::addImageAsync(const std::string& path, const Callback& callback)
{
    addImageAsync(path, callback, path);
}

// The callback runs before this returns when the texture is cached or the file is missing, with
// null in the latter case; otherwise it runs later from collectLoadedImages. Callers must cope
// with both orders.
void TextureCache::addImageAsync(const std::string& path, const Callback& callback, const std::string& callbackKey)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (auto cached = _textures.find(fullPath); cached != _textures.end()) {
        if (callback) {
            callback(cached->second);
        }
        return;
    }
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        if (callback) {
            callback(nullptr);
        }
        return;
    }
    if (!_loadingThread) {
        _needQuit = false;
        _loadingThread = std::make_unique<std::thread>(&TextureCache::loaderThreadMain, this);
    }
    // The collector is scheduled only while requests are outstanding: it starts when the count
    // leaves zero and is stopped in collectLoadedImages when the count returns there.
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->schedule(
            static_cast<ScheduleSelector>(&TextureCache::collectLoadedImages), this, 0.0f, false);
    }
    ++_asyncRefCount;

    auto request = std::make_unique<AsyncLoadRequest>();
    request->fileName = fullPath;
    request->callback = callback;
    request->callbackKey = callbackKey;
    request->alphaFileName = alphaSuffix.empty() ? std::string() : fullPath + alphaSuffix;
    request->pixelFormat = Texture2D::getDefaultAlphaPixelFormat();
    AsyncLoadRequest* queued = request.get();
    // The owner list is filled before the loader can see the request, and in the same order as the
    // queue. The collector relies on this when it pairs a response with the front of the list.
    _pendingRequests.push_back(std::move(request));
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(queued);
    }
    _sleepCondition.notify_one();
}

void TextureCache::loaderThreadMain()
{
    for (;;) {
        AsyncLoadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // Tested before the queue, so quitting abandons requests that are still waiting
            // instead of decoding them first.
            if (_needQuit) {
                return;
            }
            if (_requestQueue.empty()) {
                // A wakeup proves nothing by itself, so the loop checks the quit flag and the
                // queue again under the lock.
                _sleepCondition.wait(lock);
                continue;
            }
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }

        // Decoding runs without either mutex, so the main thread can queue and collect other
        // images meanwhile.
        request->loadSuccess = request->image->initWithImageFileThreadSafe(request->fileName);
        request->alphaLoaded = request->loadSuccess && request->image->getFileType() == Image::Format::ETC &&
                               !request->alphaFileName.empty() &&
                               FileUtils::getInstance()->isFileExist(request->alphaFileName) &&
                               request->alphaImage->initWithImageFileThreadSafe(request->alphaFileName);

        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(request);
    }
}

void TextureCache::collectLoadedImages(float)
{
    // Takes every response that is ready in one call. The lock covers only the removal from the
    // lists; making textures and running callbacks outside it keeps the loader free to deliver
    // more.
    for (;;) {
        std::unique_ptr<AsyncLoadRequest> request;
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty()) {
                break;
            }
            _responseQueue.pop_front();
            // One loader thread answers in request order.
            request = std::move(_pendingRequests.front());
            _pendingRequests.pop_front();
        }
        Texture2D* texture = makeTexture(*request);
        if (request->callback) {
            request->callback(texture);
        }
        // Lowered only after the callback: if the last request's callback starts another load, the
        // count goes 1, 2, 1, so the collector is neither scheduled twice nor stopped too early.
        --_asyncRefCount;
    }
    if (_asyncRefCount == 0) {
        Director::getInstance()->getScheduler()->unschedule(
            static_cast<ScheduleSelector>(&TextureCache::collectLoadedImages), this);
    }
}

Texture2D* TextureCache::makeTexture(AsyncLoadRequest& request)
{
    // Another request or a direct addImage may have cached the same file while this one was being
    // decoded. The existing texture is then returned and the new image discarded, even if this
    // decode failed.
    if (auto cached = _textures.find(request.fileName); cached != _textures.end()) {
        return cached->second;
    }
    if (!request.loadSuccess) {
        return nullptr;
    }
    Texture2D* texture = textureFromImage(request.image.get(), request.pixelFormat);
    if (!texture) {
        return nullptr;
    }
    applyNinePatch(texture, request.image.get(), request.fileName);
    _textures.emplace(request.fileName, texture);
    // Kept for the rest of the frame, whatever the callback does to the cache.
    texture->retain();
    texture->autorelease();
    if (request.alphaLoaded && request.alphaImage->getFileType() == Image::Format::ETC) {
        attachAlphaTexture(texture, request.alphaImage.get(), request.pixelFormat);
    }
    return texture;
}

// Cancelling drops only the callback. The request stays in the list, because the loader may be
// using it and responses are matched by position, so the texture is still made and cached.
void TextureCache::cancelCallbacksForKey(const std::string& callbackKey)
{
    for (auto& request : _pendingRequests) {
        if (request->callbackKey == callbackKey) {
            request->callback = nullptr;
        }
    }
}

void TextureCache::cancelAllCallbacks()
{
    for (auto& request : _pendingRequests) {
        request->callback = nullptr;
    }
}

// Uploads the file again into the same texture object, so everyone who holds it sees the new
// pixels. A file that isn't cached yet is loaded as by addImage.
bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullPath.empty()) {
        return false;
    }
    const auto cached = _textures.find(fullPath);
    if (cached == _textures.end() || !cached->second) {
        return addImage(fullPath) != nullptr;
    }
    ImageHolder image = decodeImage(fullPath);
    return image && cached->second->initWithImage(image.get());
}

// Loads the new file into the existing texture and moves it to the new file's key, leaving
// holders' pointers valid. An unknown old name or an undecodable new file changes nothing.
void TextureCache::renameTexture(const std::string& oldName, const std::string& newName)
{
    const auto entry = find(oldName);
    if (entry == _textures.end()) {
        return;
    }
    ImageHolder image = decodeImage(newName);
    if (!image) {
        return;
    }
    Texture2D* texture = entry->second;
    texture->initWithImage(image.get());
    const std::string newKey = FileUtils::getInstance()->fullPathForFilename(newName);
    // Both names can lead to the same full path; the pixels are then refreshed and the entry stays
    // where it is.
    if (entry->first == newKey) {
        return;
    }
    // The cache's reference moves with the pointer, so there is no release here. The pointer was
    // copied out earlier because erasing invalidates the iterator.
    _textures.erase(entry);
    auto [slot, inserted] = _textures.try_emplace(newKey, texture);
    if (!inserted) {
        // Another texture already under the new key loses the cache's reference and is replaced;
        // without this release it would leak.
        slot->second->release();
        slot->second = texture;
    }
}

// Tries the key exactly as given first, which finds images added under a caller's own key, and
// only then as a file name resolved to its full path.
std::unordered_map<std::string, Texture2D*>::const_iterator TextureCache::find(const std::string& key) const
{
    auto entry = _textures.find(key);
    if (entry == _textures.end()) {
        entry = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    return entry;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    const auto entry = find(key);
    return entry == _textures.end() ? nullptr : entry->second;
}

// A linear search, since the map is indexed by key only; an unknown texture gives an empty string.
std::string TextureCache::getKeyForTexture(Texture2D* texture) const
{
    for (const auto& [key, cached] : _textures) {
        if (cached == texture) {
            return key;
        }
    }
    return {};
}

void TextureCache::eraseEntry(std::unordered_map<std::string, Texture2D*>::const_iterator entry)
{
    // The pointer is saved and the entry erased before the release, so the map never holds a
    // texture that the release has destroyed.
    Texture2D* texture = entry->second;
    _textures.erase(entry);
    texture->release();
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    if (const auto entry = find(key); entry != _textures.end()) {
        eraseEntry(entry);
    }
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture) {
        return;
    }
    for (auto entry = _textures.cbegin(); entry != _textures.cend(); ++entry) {
        if (entry->second == texture) {
            eraseEntry(entry);
            // Returning at once matters: the erased iterator can't be advanced. Only the first
            // entry found for the texture goes.
            return;
        }
    }
}

void TextureCache::removeAllTextures()
{
    releaseAll(_textures);
}

void TextureCache::removeOrphanTextures()
{
    releaseUnused(_textures);
}

void TextureCache::setAlphaFileSuffix(const std::string& suffix)
{
    alphaSuffix = suffix;
}

std::string TextureCache::getAlphaFileSuffix()
{
    return alphaSuffix;
}

void TextureCache::waitForQuit()
{
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        // Set under the mutex so the change can't fall between the loader's check and its wait,
        // where the notification would be lost and join would never return.
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    // The thread exists only after a first asynchronous load, and joinable makes a second call
    // harmless.
    if (_loadingThread && _loadingThread->joinable()) {
        _loadingThread->join();
    }
}

std::string TextureCache::dumpDebugInfo() const
{
    std::string info;
    char line[4096];
    uint64_t totalBytes = 0;
    for (const auto& [key, texture] : _textures) {
        const unsigned bitsPerPixel = texture->getBitsPerPixelForFormat();
        const auto width = static_cast<uint32_t>(texture->getPixelsWide());
        const auto height = static_cast<uint32_t>(texture->getPixelsHigh());
        const uint32_t bits = width * height * bitsPerPixel;
        totalBytes += bits / 8;
        // The bits shifted right by 13 are kilobytes, 8192 bits each: 256 x 256 at 32 bits is
        // 2097152 bits, or 256 KB. A key too long for the buffer is cut off by snprintf.
        std::snprintf(line, sizeof line, "\"%s\" rc=%lu id=%p %lu x %lu @ %ld bpp => %lu KB\n", key.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<void*>(texture->getBackendTexture()), static_cast<unsigned long>(width),
                      static_cast<unsigned long>(height), static_cast<long>(bitsPerPixel),
                      static_cast<unsigned long>(bits >> 13));
        info += line;
    }
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(totalBytes) / 1048576.0);
    info += line;
    return info;
}

} // namespace kite
