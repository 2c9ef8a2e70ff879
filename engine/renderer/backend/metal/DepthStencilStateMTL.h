#pragma once

#include "renderer/backend/DepthStencilState.h"

namespace mtl {
class DepthStencilState;
class Device;
} // namespace mtl

namespace kite::backend {

// The descriptor as a Metal depth-stencil state; none when it enables
// neither depth test, depth write nor stencil test.
class DepthStencilStateMTL : public DepthStencilState {
public:
    DepthStencilStateMTL(::mtl::Device* device, const DepthStencilDescriptor& descriptor);
    ~DepthStencilStateMTL() override;

    ::mtl::DepthStencilState* getMTLDepthStencilState() const { return _mtlDepthStencilState; }

private:
    ::mtl::DepthStencilState* _mtlDepthStencilState = nullptr;
};

} // namespace kite::backend
