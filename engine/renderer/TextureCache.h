#pragma once

#include "base/Ref.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace kite {

class Image;
class Texture2D;

// The textures made from image files, keyed by the file's full path, so a
// file is decoded and uploaded once. Files load on the caller's thread, or
// asynchronously: one loader thread decodes them in request order and the
// main thread turns them into textures once per frame (the collector), then
// calls the callbacks. ETC images get the alpha texture of their "@alpha"
// companion file, ".9.png" images their cap insets.
//
// Every operation is for the main thread; the loader thread touches only
// the two queues it shares under their mutexes.
class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    TextureCache();
    // Stops the loader thread if waitForQuit has not, releases every texture
    // and drops the requests not yet collected without calling them back.
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The cached texture, or null; the cache keeps it, callers retain what
    // they keep.
    Texture2D* addImage(const std::string& path);
    // The key is used as passed; a cached key gives its texture.
    Texture2D* addImage(Image* image, const std::string& key);

    // Calls callback with the texture, at once when the file is cached or
    // missing (then with null), otherwise from the collector of a later
    // frame. The callback key (the path by default) cancels it.
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    void addImageAsync(const std::string& path, const Callback& callback, const std::string& callbackKey);
    // A cancelled callback is not called; its texture is still made.
    virtual void cancelCallbacksForKey(const std::string& callbackKey);
    virtual void cancelAllCallbacks();

    // Decodes the file again into the same texture object, so everything
    // that shows it shows the new pixels; loads it when it is not cached.
    bool reloadTexture(const std::string& fileName);
    // Fills the texture of oldName from the file newName and keys it by
    // newName's full path; a texture cached there before is dropped.
    void renameTexture(const std::string& oldName, const std::string& newName);

    // By the key as passed, then as its full path; no reference added.
    Texture2D* getTextureForKey(const std::string& key) const;
    std::string getKeyForTexture(Texture2D* texture) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    // Releases and forgets every texture that only the cache still holds.
    void removeOrphanTextures();

    // An empty suffix turns the alpha companions off.
    static void setAlphaFileSuffix(const std::string& suffix);
    static std::string getAlphaFileSuffix();

    // Stops and joins the loader thread, which first finishes the file it
    // decodes; the director calls it before it releases the cache.
    void waitForQuit();

    // One line per cached texture with its size and memory, then a total.
    std::string dumpDebugInfo() const;

private:
    struct AsyncLoadRequest;

    // The texture cached under the key as passed or as its full path.
    std::unordered_map<std::string, Texture2D*>::const_iterator find(const std::string& key) const;
    void eraseEntry(std::unordered_map<std::string, Texture2D*>::const_iterator entry);
    void loaderThreadMain();
    void collectLoadedImages(float);
    // Makes the texture of a collected request and caches it.
    Texture2D* makeTexture(AsyncLoadRequest& request);

    std::unique_ptr<std::thread> _loadingThread;
    std::deque<std::unique_ptr<AsyncLoadRequest>> _pendingRequests;
    std::deque<AsyncLoadRequest*> _requestQueue;
    std::deque<AsyncLoadRequest*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    bool _needQuit = false;
    int _asyncRefCount = 0;
    std::unordered_map<std::string, Texture2D*> _textures;
};

} // namespace kite
