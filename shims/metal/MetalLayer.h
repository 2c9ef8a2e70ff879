#pragma once

#include "metal/Object.h"
#include "metal/PixelFormat.h"

#include <cstdint>
#include <vector>

namespace mtl {

class Device;
class Drawable;
class Texture;

struct DrawableSize {
    double width = 0;
    double height = 0;
};

// The layer a window's content view carries. It hands out drawables of its
// drawable size and, attached to an X11 window, owns that window's EGL
// surface, into which presenting copies a drawable.
class MetalLayer : public Object {
public:
    static MetalLayer* make();

    void setDevice(Device* device);
    Device* device() const { return _device; }
    void setPixelFormat(PixelFormat format) { _pixelFormat = format; }
    PixelFormat pixelFormat() const { return _pixelFormat; }
    // Drawables of a framebuffer-only layer are never read back by the
    // engine; the flag is kept for it to query and change.
    void setFramebufferOnly(bool framebufferOnly) { _framebufferOnly = framebufferOnly; }
    bool framebufferOnly() const { return _framebufferOnly; }
    void setDrawableSize(DrawableSize size) { _drawableSize = size; }
    DrawableSize drawableSize() const { return _drawableSize; }

    // A drawable with one reference for the caller; null without a device or
    // with an empty drawable size.
    Drawable* nextDrawable();

    // Binds the layer to an X11 window (display pointer and window id);
    // false when no surface can be made over it.
    bool attachToWindow(void* x11Display, unsigned long x11Window);
    void detachFromWindow();
    bool isAttached() const { return _surface != nullptr; }

    // Copies the texture into the window, top row at the top, and shows it.
    bool present(Texture* texture);

private:
    MetalLayer() = default;
    ~MetalLayer() override;

    // A pooled texture of that size that no drawable holds, or null.
    Texture* reusableTexture(uint32_t width, uint32_t height);

    Device* _device = nullptr;
    PixelFormat _pixelFormat = PixelFormat::BGRA8Unorm;
    bool _framebufferOnly = true;
    DrawableSize _drawableSize;
    std::vector<Texture*> _textures;
    void* _surface = nullptr;
    unsigned _readFramebuffer = 0;
};

} // namespace mtl
