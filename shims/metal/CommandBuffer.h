#pragma once

#include "metal/Object.h"
#include "metal/RenderPass.h"

#include <functional>
#include <vector>

namespace mtl {

class CommandQueue;
class Drawable;
class RenderCommandEncoder;

// Work recorded for the GPU. Nothing runs before commit(); then the passes
// run in order, the drawables are presented, and once the GPU has finished
// the completion handlers run, on the committing thread.
class CommandBuffer : public Object {
public:
    enum class Status { NotEnqueued, Committed, Completed };
    using Handler = std::function<void(CommandBuffer*)>;

    // An encoder for one pass, owned by the buffer, valid until commit; null
    // when the descriptor has no colour, depth or stencil texture.
    RenderCommandEncoder* renderCommandEncoder(const RenderPassDescriptor& descriptor);
    void presentDrawable(Drawable* drawable);
    void addCompletedHandler(Handler handler);
    void commit();
    Status status() const { return _status; }

private:
    friend class CommandQueue;
    explicit CommandBuffer(CommandQueue* queue);
    ~CommandBuffer() override;

    CommandQueue* _queue;
    std::vector<RenderCommandEncoder*> _encoders;
    std::vector<Drawable*> _drawables;
    std::vector<Handler> _handlers;
    Status _status = Status::NotEnqueued;
};

} // namespace mtl
