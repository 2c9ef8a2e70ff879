#pragma once

#include "metal/Object.h"
#include "metal/RenderPass.h"

#include <functional>
#include <vector>

namespace mtl {

class BlitCommandEncoder;
class CommandEncoder;
class CommandQueue;
class Drawable;
class RenderCommandEncoder;

// Work recorded for the GPU. Nothing runs before commit(); then the passes
// run in order, the drawables are presented, and commit waits for the GPU
// (its fence) and runs the completion handlers, on the committing thread;
// a buffer whose drawable its layer shows once drawn is not waited for, and
// completes when the committing thread next services or waits for
// completions.
// A test hook can hold completions back; held ones complete, in commit
// order, when released and next serviced or waited for.
class CommandBuffer : public Object {
public:
    enum class Status { NotEnqueued, Enqueued, Committed, Completed };
    using Handler = std::function<void(CommandBuffer*)>;

    // Reserves the buffer's place in its queue; commit does the rest.
    void enqueue();
    // Encoders owned by the buffer, valid until commit; null once committed
    // or, for a render pass, when it has no colour, depth or stencil texture.
    RenderCommandEncoder* renderCommandEncoder(const RenderPassDescriptor& descriptor);
    BlitCommandEncoder* blitCommandEncoder();
    void presentDrawable(Drawable* drawable);
    void addCompletedHandler(Handler handler);
    void commit();
    // Blocks until the GPU is done with this buffer, then runs the handlers
    // of every finished buffer up to it.
    void waitUntilCompleted();
    Status status() const { return _status; }
    size_t renderEncoderCount() const { return _renderEncoders; }

private:
    friend class CommandQueue;
    friend class CompletionList;
    explicit CommandBuffer(CommandQueue* queue);
    ~CommandBuffer() override;
    void complete();

    CommandQueue* _queue;
    std::vector<CommandEncoder*> _encoders;
    std::vector<Drawable*> _drawables;
    std::vector<Handler> _handlers;
    size_t _renderEncoders = 0;
    Status _status = Status::NotEnqueued;
};

// Runs the handlers of every committed buffer the GPU has finished, oldest
// first. Returns how many buffers completed.
size_t serviceCompletedCommandBuffers();
// Waits for the oldest committed buffer that has not completed and
// completes it; false when none is pending.
bool waitForOldestCommandBuffer();
// Waits for all committed work (held completions apart).
void waitForAllCommandBuffers();

namespace testing {
// While set, buffers committed are held back from completing until
// releaseHeldCompletion lets the oldest held one go (from any thread).
void setHoldCompletions(bool hold);
void releaseHeldCompletion();
size_t heldCompletionCount();
} // namespace testing

} // namespace mtl
