/*
 * Takes a picture of the whole screen or of one node by arming a one-shot listener and doing the
 * work when a frame is drawn. A screen capture gets its pixels after the draw and passes them to
 * onCaptureScreen, which saves them to a file through the task pool, or in place without one, and
 * then reports to the completion. A node capture draws the node into a render texture before the
 * frame's own draw and gives its callback an image, with no file involved. Screen captures share
 * one state; waiting node captures sit in a map by node.
 */
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "base/TaskPool.h"
#include "base/Utils.h"
#include "platform/FileUtils.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"

#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <unordered_map>

namespace kite::utils {

namespace {

using Completion = std::function<void(bool, const std::string&)>;

// The screen capture's state, one capture scheduled at a time.
struct ScreenCapture {
    // Null when no capture waits for a frame; captureScreen refuses a request while it is set.
    EventListenerCustom* pendingListener = nullptr;
    CaptureScreenCallbackCommand command;
    // Held from the moment pixels are accepted until the completion has returned, so that the two
    // results below still belong to the same save when finish reads them.
    std::atomic<bool> running{false};
    std::atomic<bool> lastSaveSucceeded{false};
    // The system's reason (errno) when the last save failed, else 0.
    std::atomic<int> lastSaveError{0};
};

ScreenCapture& screenCapture()
{
    static ScreenCapture capture;
    return capture;
}

// Captures still waiting for a frame, keyed by node, so that a node waits at most once.
std::unordered_map<Node*, EventListenerCustom*>& nodeCaptures()
{
    static std::unordered_map<Node*, EventListenerCustom*> captures = [] {
        std::unordered_map<Node*, EventListenerCustom*> map;
        map.max_load_factor(1.0f);
        return map;
    }();
    return captures;
}

// Completions always run on the main thread, whichever thread failed.
// The completion is called with errno set to the reason of a failure.
void completeOnMainThread(const Completion& completion, bool saved, const std::string& path, int error = 0)
{
    if (!completion) {
        return;
    }
    Director::getInstance()->getScheduler()->postToMainThread([completion, saved, path, error] {
        errno = error;
        completion(saved, path);
    });
}

// Draws the node into a new render texture of its content size; null when
// none could be made.
RenderTexture* renderNode(Node* node, const Size& size)
{
    RenderTexture* texture =
        RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                              backend::PixelFormat::RGBA8888, backend::PixelFormat::DEPTH24_STENCIL8);
    if (!texture) {
        return nullptr;
    }
    const Vec2 savedPosition = node->getPosition();
    const Vec2 anchor = node->isIgnoreAnchorPointForPosition() ? Vec2(0, 0) : node->getAnchorPoint();
    // Puts the node's lower left corner at the texture's origin: a 200 by 100 node anchored at
    // (0.5, 0.5) goes to (100, 50). Its own position comes back after the visit.
    node->setPosition(size.width * anchor.x, size.height * anchor.y);
    texture->begin();
    node->visit();
    texture->end();
    node->setPosition(savedPosition);
    return texture;
}

// The callback gets null when either render texture could not be made.
void runNodeCapture(Node* node, float scale, const std::function<void(Image*)>& imageCallback)
{
    Director* director = Director::getInstance();
    const Size size = node->getContentSize();
    director->setNextDeltaTimeZero(true);
    RenderTexture* finalTexture = renderNode(node, size);
    // Within a millionth of 1 the first texture is the result. Otherwise it is drawn again through
    // a sprite: 200 by 100 at scale 0.5 gives a second texture of 100 by 50.
    if (finalTexture && std::fabs(scale - 1.0f) >= 1e-6f) {
        Sprite* sprite =
            Sprite::createWithTexture(finalTexture->getSprite()->getTexture(), Rect(0, 0, size.width, size.height));
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setFlippedY(true);
        sprite->setScale(scale);
        finalTexture = renderNode(sprite, Size(scale * size.width, scale * size.height));
    }
    if (!finalTexture) {
        if (imageCallback) {
            imageCallback(nullptr);
        }
        return;
    }
    // The draws queued above have to be carried out before the texture is read back as an image.
    director->getRenderer()->render();
    finalTexture->newImage(imageCallback, true);
}

} // namespace

bool captureScreen(const Completion& completion, const std::string& fileName, FilePlacing placing)
{
    ScreenCapture& capture = screenCapture();
    if (capture.pendingListener) {
        return false;
    }
    // The capture is taken when a frame is drawn: ask for one, as a
    // scene without change draws none.
    Director::setNeedsDraw();
    capture.command.init(FLT_MAX);
    capture.command.func = [completion, fileName, placing](const unsigned char* pixels, int width, int height) {
        onCaptureScreen(completion, fileName, pixels, width, height, placing);
    };
    Director* director = Director::getInstance();
    capture.pendingListener =
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            ScreenCapture& state = screenCapture();
            Director* owner = Director::getInstance();
            // Removed and cleared before rendering: the listener serves a single frame, and from
            // here on a new capture can be scheduled.
            owner->getEventDispatcher()->removeEventListener(state.pendingListener);
            state.pendingListener = nullptr;
            Renderer* renderer = owner->getRenderer();
            renderer->addCommand(&state.command);
            renderer->render();
        });
    return true;
}

void onCaptureScreen(const Completion& completion, const std::string& fileName, const unsigned char* pixels, int width,
                     int height, FilePlacing placing)
{
    ScreenCapture& capture = screenCapture();
    if (!pixels) {
        completeOnMainThread(completion, false, std::string());
        return;
    }
    // Tests and sets in one step. A capture that arrives during another's save fails with the file
    // name as given, while missing pixels or memory report an empty path.
    if (capture.running.exchange(true)) {
        completeOnMainThread(completion, false, fileName);
        return;
    }
    auto* image = new (std::nothrow) Image;
    if (!image) {
        completeOnMainThread(completion, false, std::string(), ENOMEM);
        capture.running = false;
        return;
    }
    // Four bytes a pixel, widened before multiplying so that the product is not formed in int:
    // 1920 by 1080 makes 8294400.
    image->initWithRawData(pixels, static_cast<ssize_t>(width) * height * 4, width, height, 8, false);
    FileUtils* files = FileUtils::getInstance();
    const std::string outputPath = files->isAbsolutePath(fileName) ? fileName : files->getWritablePath() + fileName;
    const auto save = [image, outputPath, placing] {
        const bool saved = image->saveToFile(outputPath, true, placing);
        // errno is read straight after the save, before release or another call can overwrite it.
        screenCapture().lastSaveError = saved ? 0 : errno;
        screenCapture().lastSaveSucceeded = saved;
        image->release();
    };
    const auto finish = [completion, outputPath](void*) {
        if (completion) {
            errno = screenCapture().lastSaveError;
            completion(screenCapture().lastSaveSucceeded, outputPath);
        }
        screenCapture().running = false;
    };
    if (TaskPool* pool = TaskPool::getInstance()) {
        pool->enqueue(0, finish, nullptr, save);
        return;
    }
    // Without a pool the save blocks the calling thread; only finish is posted.
    save();
    Director::getInstance()->getScheduler()->postToMainThread([finish] { finish(nullptr); });
}

// A null node, or one already waiting, is ignored and the callback of that request is not called.
void captureNode(Node* node, const std::function<void(Image*)>& imageCallback, float scale)
{
    auto& captures = nodeCaptures();
    if (!node || captures.count(node) != 0) {
        return;
    }
    Director::setNeedsDraw();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    captures[node] =
        dispatcher->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [node, scale, imageCallback](EventCustom*) {
            auto& pending = nodeCaptures();
            const auto found = pending.find(node);
            if (found == pending.end()) {
                return;
            }
            Director::getInstance()->getEventDispatcher()->removeEventListener(found->second);
            // Erased before the capture runs, so that the image callback may ask for the same node
            // again.
            pending.erase(found);
            runNodeCapture(node, scale, imageCallback);
        });
}

} // namespace kite::utils
