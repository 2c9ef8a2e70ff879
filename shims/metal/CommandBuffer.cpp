/*
 * Collects encoders, drawables and handlers, then at commit replays the encoders against OpenGL,
 * presents the drawables and puts a fence behind the work. The buffer joins one process-wide
 * completion list, which keeps it alive until its fence has signalled and its handlers have run.
 * Completion goes strictly from the front of that list, so a held or unfinished buffer delays
 * those committed after it. The status moves forward only, and it decides which calls still have
 * an effect.
 */
#include "metal/CommandBuffer.h"

#include "metal/BlitCommandEncoder.h"
#include "metal/CommandQueue.h"
#include "metal/Drawable.h"
#include "metal/GLContext.h"
#include "metal/MetalLayer.h"
#include "metal/RenderCommandEncoder.h"

#include "metal/GL.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

namespace mtl {

namespace {

// Any result other than a timeout, a failed wait included, counts as signalled. When waiting, each
// try lasts up to one second (the timeout is in nanoseconds) and repeats until the fence answers.
bool fenceSignalled(GLsync fence, bool wait)
{
    if (!wait) {
        return glClientWaitSync(fence, 0, 0) != GL_TIMEOUT_EXPIRED;
    }
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000) == GL_TIMEOUT_EXPIRED) {
    }
    return true;
}

} // namespace

// Committed buffers waiting for their fences, in commit order. The list is
// changed on the main thread; the hold flags may be released from others.
class CompletionList {
public:
    static CompletionList& shared()
    {
        static CompletionList list;
        return list;
    }

    // The reference taken here lets the caller release the buffer straight after commit; service()
    // gives it back.
    void add(CommandBuffer* buffer)
    {
        buffer->retain();
        const GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // Polling passes no flush flag, so without this flush the fence might not reach the GPU
        // and polls could keep timing out.
        glFlush();
        std::lock_guard lock(_mutex);
        // The hold setting is copied at commit: changing it later does not affect buffers already
        // pending.
        _pending.push_back({buffer, fence, _hold});
    }

    // Completes finished buffers from the front; with wait, blocks for the
    // front one (and stops after it).
    size_t service(bool wait)
    {
        size_t completed = 0;
        for (;;) {
            Pending front;
            {
                std::unique_lock lock(_mutex);
                if (_pending.empty()) {
                    return completed;
                }
                if (_pending.front().held) {
                    if (!wait) {
                        return completed;
                    }
                    // Blocks until another thread releases the front buffer. The wait gives up the
                    // mutex meanwhile, so the release can get in.
                    _released.wait(lock, [this] { return !_pending.front().held; });
                }
                front = _pending.front();
            }
            if (!fenceSignalled(front.fence, wait)) {
                return completed;
            }
            {
                // Removed before its handlers run, so a handler that commits or waits meets the
                // next buffer, not this one again.
                std::lock_guard lock(_mutex);
                _pending.pop_front();
            }
            glDeleteSync(front.fence);
            // Called without the mutex, which is not recursive: a handler may commit another
            // buffer, and add() locks it.
            front.buffer->complete();
            front.buffer->release();
            ++completed;
            if (wait) {
                return completed;
            }
        }
    }

    // Whether the oldest pending buffer can complete without a release.
    bool frontIsWaitable()
    {
        std::lock_guard lock(_mutex);
        return !_pending.empty() && !_pending.front().held;
    }

    void setHold(bool hold)
    {
        std::lock_guard lock(_mutex);
        _hold = hold;
    }

    // Frees one buffer per call. With A and B held, the first call lets A complete and a poll then
    // stops at B.
    void releaseOldestHeld()
    {
        {
            std::lock_guard lock(_mutex);
            for (Pending& pending : _pending) {
                if (pending.held) {
                    pending.held = false;
                    break;
                }
            }
        }
        // Notified after unlocking, so a woken waiter can take the mutex at once.
        _released.notify_all();
    }

    size_t heldCount()
    {
        std::lock_guard lock(_mutex);
        size_t count = 0;
        for (const Pending& pending : _pending) {
            count += pending.held ? 1 : 0;
        }
        return count;
    }

private:
    // Owns one reference to the buffer and the fence, both given up in service().
    struct Pending {
        CommandBuffer* buffer = nullptr;
        GLsync fence = nullptr;
        bool held = false;
    };

    std::mutex _mutex;
    std::condition_variable _released;
    std::deque<Pending> _pending;
    bool _hold = false;
};

// Keeps the queue, and through it the device, alive as long as the buffer.
CommandBuffer::CommandBuffer(CommandQueue* queue) : _queue(queue)
{
    _queue->retain();
}

// Deleting the encoders also drops the references they hold on textures, which is why this must
// come after the GPU is done.
CommandBuffer::~CommandBuffer()
{
    for (CommandEncoder* encoder : _encoders) {
        delete encoder;
    }
    for (Drawable* drawable : _drawables) {
        drawable->release();
    }
    _queue->release();
}

void CommandBuffer::enqueue()
{
    if (_status == Status::NotEnqueued) {
        _status = Status::Enqueued;
    }
}

RenderCommandEncoder* CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor)
{
    // One attachment of any kind is enough, so a depth-only pass is accepted.
    bool hasTarget = descriptor.depthAttachment.texture || descriptor.stencilAttachment.texture;
    for (const ColorAttachment& attachment : descriptor.colorAttachments) {
        hasTarget = hasTarget || attachment.texture;
    }
    if (!hasTarget || _status == Status::Committed || _status == Status::Completed) {
        return nullptr;
    }
    auto* encoder = new (std::nothrow) RenderCommandEncoder(descriptor);
    if (encoder) {
        _encoders.push_back(encoder);
        ++_renderEncoders;
    }
    return encoder;
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder()
{
    if (_status == Status::Committed || _status == Status::Completed) {
        return nullptr;
    }
    auto* encoder = new (std::nothrow) BlitCommandEncoder;
    if (encoder) {
        _encoders.push_back(encoder);
    }
    return encoder;
}

void CommandBuffer::presentDrawable(Drawable* drawable)
{
    // Drawables added after commit are ignored, and one added twice is retained, presented and
    // released twice.
    if (drawable && (_status == Status::NotEnqueued || _status == Status::Enqueued)) {
        drawable->retain();
        _drawables.push_back(drawable);
    }
}

void CommandBuffer::addCompletedHandler(Handler handler)
{
    // The list has already been run by now, so a late handler is called at once on the caller's
    // thread.
    if (_status == Status::Completed) {
        handler(this);
        return;
    }
    _handlers.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    if (_status == Status::Committed || _status == Status::Completed || !GLContext::shared()) {
        return;
    }
    // Set before any work, so a second commit does nothing. Without a GL context the status stays
    // as it was and nothing runs.
    _status = Status::Committed;
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    for (Drawable* drawable : _drawables) {
        drawable->layer()->showQueuedFrameNow();
    }
    // Encoders run in creation order, before any drawable is presented, so the textures hold the
    // finished frame by then.
    for (CommandEncoder* encoder : _encoders) {
        encoder->execute();
    }
    bool shownOnceDrawn = false;
    for (Drawable* drawable : _drawables) {
        drawable->present();
        shownOnceDrawn = shownOnceDrawn || drawable->layer()->holdsQueuedFrame();
    }
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    // The fence follows the drawing and the presentation, so it covers both.
    CompletionList::shared().add(this);
    if (shownOnceDrawn) {
        // A frame its layer shows once drawn completes when next serviced:
        // its drawing goes on while the committing thread works.
        CompletionList::shared().service(false);
        return;
    }
    // Other work is finished before commit returns, so handlers run here
    // unless a test holds them back.
    waitForAllCommandBuffers();
}

void CommandBuffer::complete()
{
    // Set before the handlers run, so one added by a handler is called immediately instead of
    // being left in the list.
    _status = Status::Completed;
    // Handlers may add handlers or release the buffer's other owners.
    retain();
    // Moved to a local list, so the loop does not depend on the member while handlers run.
    std::vector<Handler> handlers = std::move(_handlers);
    _handlers.clear();
    for (Handler& handler : handlers) {
        handler(this);
    }
    release();
}

void CommandBuffer::waitUntilCompleted()
{
    // Each turn completes the oldest buffer: the third in line takes three turns, running the
    // handlers of the two before it first.
    while (_status == Status::Committed && waitForOldestCommandBuffer()) {
    }
}

size_t serviceCompletedCommandBuffers()
{
    return GLContext::shared() ? CompletionList::shared().service(false) : 0;
}

bool waitForOldestCommandBuffer()
{
    return GLContext::shared() && CompletionList::shared().service(true) > 0;
}

void waitForAllCommandBuffers()
{
    // Buffers behind a held one wait for it, as completions come in order.
    while (GLContext::shared() && CompletionList::shared().frontIsWaitable()) {
        CompletionList::shared().service(true);
    }
}

namespace testing {
void setHoldCompletions(bool hold)
{
    CompletionList::shared().setHold(hold);
}

void releaseHeldCompletion()
{
    CompletionList::shared().releaseOldestHeld();
}

size_t heldCompletionCount()
{
    return CompletionList::shared().heldCount();
}
} // namespace testing

} // namespace mtl
