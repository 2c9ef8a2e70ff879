#pragma once

#include "metal/RenderPass.h"

namespace mtl {

// One render pass into a framebuffer object over the pass's textures; at
// commit its load actions run first.
class RenderCommandEncoder {
public:
    explicit RenderCommandEncoder(const RenderPassDescriptor& descriptor);
    ~RenderCommandEncoder();

    RenderCommandEncoder(const RenderCommandEncoder&) = delete;
    RenderCommandEncoder& operator=(const RenderCommandEncoder&) = delete;

    void endEncoding() { _ended = true; }
    bool isEnded() const { return _ended; }

    // Runs the pass; called by the command buffer at commit.
    void execute();

private:
    RenderPassDescriptor _descriptor;
    unsigned _framebuffer = 0;
    bool _ended = false;
};

} // namespace mtl
