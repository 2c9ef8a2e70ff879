/*
 * Plain values that describe one render pass: for each attachment, a texture, what happens to its
 * contents at the start, and the value to use when it is cleared. The texture pointers are raw and
 * nothing here retains them, so whoever fills in a descriptor must keep the textures alive while
 * it is in use.
 */
#pragma once

namespace mtl {

class Texture;

// Load and store actions with Metal's numbers.
enum class LoadAction : unsigned { DontCare = 0, Load = 1, Clear = 2 };
enum class StoreAction : unsigned { DontCare = 0, Store = 1 };

struct ClearColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

struct ColorAttachment {
    Texture* texture = nullptr;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::Store;
    ClearColor clearColor;
};

struct DepthAttachment {
    Texture* texture = nullptr;
    LoadAction loadAction = LoadAction::DontCare;
    // 1.0 is the far end of the depth range, so after a clear anything nearer passes a less-than
    // test.
    double clearDepth = 1.0;
};

struct StencilAttachment {
    Texture* texture = nullptr;
    LoadAction loadAction = LoadAction::DontCare;
    unsigned clearStencil = 0;
};

// Where one render pass draws and how its attachments start.
struct RenderPassDescriptor {
    static constexpr int kColorAttachments = 4;
    ColorAttachment colorAttachments[kColorAttachments];
    DepthAttachment depthAttachment;
    StencilAttachment stencilAttachment;
};

} // namespace mtl
