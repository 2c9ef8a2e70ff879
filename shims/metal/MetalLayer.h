#pragma once

#include "metal/Object.h"
#include "metal/PixelFormat.h"
#include "metal/Texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mtl {

class Device;
class Drawable;
class SharedImagePresenter;
class Texture;

struct DrawableSize {
    double width = 0;
    double height = 0;
};

// A drawing laid over the frame at present: premultiplied RGBA, top row
// first, placed with its top-left corner at (x, y) in drawable pixels.
struct LayerOverlay {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
};

// The layer a window's content view carries. It hands out drawables of its
// drawable size and, attached to an X11 window, owns that window's EGL
// surface, into which presenting copies a drawable; with a rasteriser on
// the processor it shows drawables through a shared image instead.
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

    // Asked at each present for the drawings to lay over the frame, given
    // the drawable's width and height; the views over the layer answer.
    using OverlaySource = std::function<void(std::vector<LayerOverlay>&, double, double)>;
    void setOverlaySource(OverlaySource source) { _overlaySource = std::move(source); }

    // Called at each present once the frame is copied into the window and
    // just before it is shown: the owner of the run loop waits there for
    // its deadline, so frames are shown at a steady rate.
    using PresentWait = std::function<void()>;
    void setPresentWait(PresentWait wait) { _presentWait = std::move(wait); }

    // Lays the overlays over the texture, copies it into the window, top
    // row at the top, and shows it. Through a shared image the frame is
    // only queued behind its drawing: it is shown by a later call of
    // showDrawnFrame once drawn, or by the next present, which shows it
    // first, so the caller never waits for the rasteriser while there is
    // other work.
    bool present(Texture* texture) { return present(texture, 0, nullptr); }
    // The same for a frame its drawer numbered (0 for none) of which only
    // the changed part (rows from the top; null for the whole) differs
    // from the frame presented before: only that part is copied into the
    // window where the layer can keep the rest.
    bool present(Texture* texture, uint64_t frame, const Region* changed);
    // The number of the frame a pooled texture holds, 0 when unknown.
    uint64_t contentFrameOf(const Texture* texture) const;
    // Shows a queued frame whose drawing is complete; the owner of the run
    // loop calls it every pass, so that the last frame reaches the window
    // with no present after it. Whether a frame is still queued after it.
    bool showDrawnFrame();
    // Shows a queued frame now, waiting for its drawing. The next frame's
    // commit calls it before that frame's drawing is handed over: read after
    // it, the queued frame would wait for the new frame's drawing as well.
    void showQueuedFrameNow();
    // Whether a presented frame waits for its drawing to be shown.
    bool holdsQueuedFrame() const;
    // Lays the overlays over the texture (what present does first); whether
    // any was laid.
    bool compositeOverlays(Texture* texture);

private:
    MetalLayer() = default;
    ~MetalLayer() override;

    // A pooled texture of that size that no drawable holds, or null.
    Texture* reusableTexture(uint32_t width, uint32_t height);
    // Draws the texture into the window surface's back buffer and swaps.
    bool presentThroughSurface(Texture* texture);
    // Copies the queued frame once drawn, waits for the present's deadline
    // and shows it.
    bool showQueuedFrame();

    Device* _device = nullptr;
    PixelFormat _pixelFormat = PixelFormat::BGRA8Unorm;
    bool _framebufferOnly = true;
    DrawableSize _drawableSize;
    std::vector<Texture*> _textures;
    // The frame each pooled texture holds, beside it; 0 when unknown.
    std::vector<uint64_t> _contentFrames;
    OverlaySource _overlaySource;
    PresentWait _presentWait;
    void* _surface = nullptr;
    std::unique_ptr<SharedImagePresenter> _sharedImage;
    unsigned _readFramebuffer = 0;
};

} // namespace mtl
