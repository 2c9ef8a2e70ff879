#pragma once

#include "base/Ref.h"

namespace kite::backend {

// Records one frame of drawing for the GPU: beginFrame, the draws, then
// endFrame, which finishes the frame and presents it.
class CommandBuffer : public Ref {
public:
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;

protected:
    CommandBuffer() = default;
    ~CommandBuffer() override = default;
};

} // namespace kite::backend
