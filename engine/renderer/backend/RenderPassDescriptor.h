#pragma once

#include <array>

namespace kite::backend {

class TextureBackend;

// The targets of a render pass and what it clears. The textures are
// borrowed: a null colour texture means the window's drawable, a null depth
// or stencil texture the shared default depth-stencil texture. The command
// buffer starts a new pass exactly when a descriptor differs from the
// previous one.
struct RenderPassDescriptor {
    float clearDepthValue = 0;
    float clearStencilValue = 0;
    std::array<float, 4> clearColorValue{}; // red, green, blue, alpha
    bool needColorAttachment = true;
    bool depthTestEnabled = false;
    bool stencilTestEnabled = false;
    bool needClearColor = false;
    bool needClearDepth = false;
    bool needClearStencil = false;
    TextureBackend* depthAttachmentTexture = nullptr;
    TextureBackend* stencilAttachmentTexture = nullptr;
    TextureBackend* colorAttachmentTexture = nullptr;

    // Every field equal, the floats by floating-point equality (so a NaN
    // makes descriptors differ), the textures by identity.
    bool operator==(const RenderPassDescriptor& other) const = default;
};

} // namespace kite::backend
