/*
 * Describes depth and stencil testing and freezes a description into a shareable state object. As
 * built by default, a descriptor lets all fragments pass, writes no depth and tests no stencil.
 */
#pragma once

#include "metal/Enums.h"
#include "metal/Object.h"

#include <cstdint>

namespace mtl {

// The three operations apply when the stencil test fails, when it passes but depth fails, and when
// both pass.
struct StencilDescriptor {
    CompareFunction stencilCompareFunction = CompareFunction::Always;
    StencilOperation stencilFailureOperation = StencilOperation::Keep;
    StencilOperation depthFailureOperation = StencilOperation::Keep;
    StencilOperation depthStencilPassOperation = StencilOperation::Keep;
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
    // Unset faces do no stencil testing.
    bool hasFrontFaceStencil = false;
    bool hasBackFaceStencil = false;
    StencilDescriptor frontFaceStencil;
    StencilDescriptor backFaceStencil;

    // Use the setter: assigning frontFaceStencil directly leaves its flag false.
    void setFrontFaceStencil(const StencilDescriptor& stencil)
    {
        frontFaceStencil = stencil;
        hasFrontFaceStencil = true;
    }
    void setBackFaceStencil(const StencilDescriptor& stencil)
    {
        backFaceStencil = stencil;
        hasBackFaceStencil = true;
    }
};

// An immutable copy of the descriptor, applied by the encoder per draw.
class DepthStencilState : public Object {
public:
    explicit DepthStencilState(const DepthStencilDescriptor& descriptor) : _descriptor(descriptor) {}

    const DepthStencilDescriptor& descriptor() const { return _descriptor; }
    // Whether the depth test or depth writes affect the target.
    bool usesDepth() const
    {
        // OpenGL writes depth only with the depth test enabled, so Always with writes on still
        // counts as using depth. LessEqual without writes counts too, as it can reject fragments.
        return _descriptor.depthWriteEnabled || _descriptor.depthCompareFunction != CompareFunction::Always;
    }

private:
    // Private, so owners must go through the reference count instead of deleting the state.
    ~DepthStencilState() override = default;

    DepthStencilDescriptor _descriptor;
};

} // namespace mtl
