#include "metal/CommandBuffer.h"

#include "metal/CommandQueue.h"
#include "metal/Drawable.h"
#include "metal/RenderCommandEncoder.h"

#include "metal/GL.h"

#include <new>

namespace mtl {

CommandBuffer::CommandBuffer(CommandQueue* queue) : _queue(queue)
{
    _queue->retain();
}

CommandBuffer::~CommandBuffer()
{
    for (RenderCommandEncoder* encoder : _encoders) {
        delete encoder;
    }
    for (Drawable* drawable : _drawables) {
        drawable->release();
    }
    _queue->release();
}

RenderCommandEncoder* CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& descriptor)
{
    bool hasTarget = descriptor.depthAttachment.texture || descriptor.stencilAttachment.texture;
    for (const ColorAttachment& attachment : descriptor.colorAttachments) {
        hasTarget = hasTarget || attachment.texture;
    }
    if (!hasTarget || _status != Status::NotEnqueued) {
        return nullptr;
    }
    auto* encoder = new (std::nothrow) RenderCommandEncoder(descriptor);
    if (encoder) {
        _encoders.push_back(encoder);
    }
    return encoder;
}

void CommandBuffer::presentDrawable(Drawable* drawable)
{
    if (drawable && _status == Status::NotEnqueued) {
        drawable->retain();
        _drawables.push_back(drawable);
    }
}

void CommandBuffer::addCompletedHandler(Handler handler)
{
    _handlers.push_back(std::move(handler));
}

void CommandBuffer::commit()
{
    if (_status != Status::NotEnqueued) {
        return;
    }
    _status = Status::Committed;
    // Keeps the buffer alive through handlers that release it.
    retain();
    for (RenderCommandEncoder* encoder : _encoders) {
        encoder->execute();
    }
    for (Drawable* drawable : _drawables) {
        drawable->present();
    }
    glFinish();
    _status = Status::Completed;
    for (Handler& handler : _handlers) {
        handler(this);
    }
    release();
}

} // namespace mtl
