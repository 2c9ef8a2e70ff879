#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <cstdint>

namespace kite::backend {

struct StencilDescriptor {
    StencilOperation stencilFailureOperation = StencilOperation::KEEP;
    StencilOperation depthFailureOperation = StencilOperation::KEEP;
    StencilOperation depthStencilPassOperation = StencilOperation::KEEP;
    CompareFunction stencilCompareFunction = CompareFunction::ALWAYS;
    uint32_t readMask = 0;
    uint32_t writeMask = 0;

    bool operator==(const StencilDescriptor& other) const = default;
};

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::LESS;
    bool depthWriteEnabled = false;
    bool depthTestEnabled = false;
    bool stencilTestEnabled = false;
    StencilDescriptor backFaceStencil;
    StencilDescriptor frontFaceStencil;
};

// The depth and stencil tests of a draw, made by the device from a
// descriptor; the command buffer reads the implementation.
class DepthStencilState : public Ref {
public:
    const DepthStencilDescriptor& getDepthStencilInfo() const { return _depthStencilInfo; }
    // Whether both faces have the same stencil test.
    bool isStencilFacesEqual() const { return _stencilFacesEqual; }

protected:
    explicit DepthStencilState(const DepthStencilDescriptor& descriptor)
        : _depthStencilInfo(descriptor), _stencilFacesEqual(descriptor.backFaceStencil == descriptor.frontFaceStencil)
    {}
    ~DepthStencilState() override = default;

    DepthStencilDescriptor _depthStencilInfo;
    bool _stencilFacesEqual;
};

} // namespace kite::backend
