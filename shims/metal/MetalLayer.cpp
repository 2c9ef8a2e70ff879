#include "metal/MetalLayer.h"

#include "metal/Device.h"
#include "metal/Drawable.h"
#include "metal/GLContext.h"
#include "metal/SharedImagePresenter.h"
#include "metal/Texture.h"

#include "metal/GL.h"
#include <X11/Xlib.h>

#include <algorithm>
#include <new>

namespace mtl {

namespace {

// A frame in flight holds at most this many textures; older ones are reused.
constexpr size_t kMaximumDrawables = 3;

} // namespace

MetalLayer* MetalLayer::make()
{
    return new (std::nothrow) MetalLayer;
}

MetalLayer::~MetalLayer()
{
    detachFromWindow();
    for (Texture* texture : _textures) {
        texture->release();
    }
    if (_readFramebuffer != 0) {
        glDeleteFramebuffers(1, &_readFramebuffer);
    }
    if (_device) {
        _device->release();
    }
}

void MetalLayer::setDevice(Device* device)
{
    if (device) {
        device->retain();
    }
    if (_device) {
        _device->release();
    }
    _device = device;
}

Texture* MetalLayer::reusableTexture(uint32_t width, uint32_t height)
{
    for (size_t i = 0; i < _textures.size();) {
        Texture* texture = _textures[i];
        if (texture->referenceCount() > 1) {
            ++i;
            continue;
        }
        if (texture->width() == width && texture->height() == height && texture->pixelFormat() == _pixelFormat) {
            return texture;
        }
        // Left over from an older drawable size or format.
        texture->release();
        _textures.erase(_textures.begin() + static_cast<std::ptrdiff_t>(i));
        _contentFrames.erase(_contentFrames.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return nullptr;
}

Drawable* MetalLayer::nextDrawable()
{
    const auto width = static_cast<uint32_t>(_drawableSize.width);
    const auto height = static_cast<uint32_t>(_drawableSize.height);
    if (!_device || width == 0 || height == 0) {
        return nullptr;
    }
    Texture* texture = reusableTexture(width, height);
    const bool fresh = texture == nullptr;
    if (fresh) {
        texture = _device->newTexture({_pixelFormat, width, height});
        if (!texture) {
            return nullptr;
        }
        if (_textures.size() < kMaximumDrawables) {
            texture->retain();
            _textures.push_back(texture);
            _contentFrames.push_back(0);
        }
    }
    auto* drawable = new (std::nothrow) Drawable(this, texture);
    if (fresh) {
        texture->release();
    }
    return drawable;
}

bool MetalLayer::attachToWindow(void* x11Display, unsigned long x11Window)
{
    detachFromWindow();
    GLContext* context = GLContext::shared();
    if (!context || !context->isX11() || !x11Display) {
        return false;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(static_cast<Display*>(x11Display), x11Window, &attributes) || !attributes.visual) {
        return false;
    }
    const auto visual = static_cast<int>(XVisualIDFromVisual(attributes.visual));
    EGLSurface surface = context->createWindowSurface(x11Window, visual);
    _surface = surface == EGL_NO_SURFACE ? nullptr : surface;
    if (_surface && context->rasterisesOnTheProcessor()) {
        _sharedImage = SharedImagePresenter::make(x11Display, x11Window);
    }
    return _surface != nullptr;
}

void MetalLayer::detachFromWindow()
{
    _sharedImage.reset();
    if (_surface) {
        GLContext::shared()->destroySurface(_surface);
        _surface = nullptr;
    }
}

uint64_t MetalLayer::contentFrameOf(const Texture* texture) const
{
    const auto found = std::find(_textures.begin(), _textures.end(), texture);
    return found == _textures.end() ? 0 : _contentFrames[static_cast<size_t>(found - _textures.begin())];
}

bool MetalLayer::compositeOverlays(Texture* texture)
{
    if (!_overlaySource || !texture) {
        return false;
    }
    bool laid = false;
    std::vector<LayerOverlay> overlays;
    _overlaySource(overlays, texture->width(), texture->height());
    const bool swapsRedBlue = texture->pixelFormat() == PixelFormat::BGRA8Unorm;
    std::vector<uint8_t> area;
    for (const LayerOverlay& overlay : overlays) {
        // The part inside the texture, read back, blended and written.
        const int left = std::max(0, overlay.x);
        const int top = std::max(0, overlay.y);
        const int right = std::min(static_cast<int>(texture->width()), overlay.x + overlay.width);
        const int bottom = std::min(static_cast<int>(texture->height()), overlay.y + overlay.height);
        if (!overlay.pixels || right <= left || bottom <= top) {
            continue;
        }
        const Region region{static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                            static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
        const size_t rowBytes = static_cast<size_t>(region.width) * 4;
        area.resize(rowBytes * region.height);
        texture->getBytes(area.data(), rowBytes, region);
        for (uint32_t row = 0; row < region.height; ++row) {
            const uint8_t* source =
                overlay.pixels + (static_cast<size_t>(top - overlay.y + static_cast<int>(row)) * overlay.width +
                                  static_cast<size_t>(left - overlay.x)) *
                                     4;
            uint8_t* target = area.data() + row * rowBytes;
            for (uint32_t column = 0; column < region.width; ++column, source += 4, target += 4) {
                const unsigned inverse = 255u - source[3];
                const uint8_t rgba[4] = {source[swapsRedBlue ? 2 : 0], source[1], source[swapsRedBlue ? 0 : 2],
                                         source[3]};
                for (int k = 0; k < 4; ++k) {
                    target[k] = static_cast<uint8_t>(rgba[k] + (target[k] * inverse + 127) / 255);
                }
            }
        }
        texture->replaceRegion(region, area.data(), rowBytes);
        laid = true;
    }
    return laid;
}

bool MetalLayer::present(Texture* texture, uint64_t frame, const Region* changed)
{
    if (!texture) {
        return false;
    }
    // First: reading and writing the texture leaves the context without
    // the window's surface. Without a window nothing is laid over the
    // frame, which stays as drawn.
    const bool overlaid = _surface && compositeOverlays(texture);
    // A texture with overlays blended in no longer holds the frame drawn
    // into it: the next frame drawn there is drawn whole, and this one is
    // shown whole, as overlays come and go without the drawer's knowledge.
    const auto pooled = std::find(_textures.begin(), _textures.end(), texture);
    if (pooled != _textures.end()) {
        _contentFrames[static_cast<size_t>(pooled - _textures.begin())] = overlaid ? 0 : frame;
    }
    if (overlaid) {
        changed = nullptr;
    }
    if (!_surface) {
        return false;
    }
    if (_sharedImage) {
        // Frames reach the window in the order drawn, none skipped: the
        // one before is shown (after its drawing, which has had this
        // frame's work to overlap with) before this one is queued.
        showQueuedFrameNow();
        if (_sharedImage->queue(*texture, changed)) {
            return true;
        }
    }
    return presentThroughSurface(texture);
}

bool MetalLayer::showQueuedFrame()
{
    if (!_sharedImage->load()) {
        return false;
    }
    // After the wait for the frame's drawing and its copy: the frame is
    // shown on the pacer's deadline, and the pacer's sleep is told from
    // the waits for the drawing.
    if (_presentWait) {
        _presentWait();
    }
    return _sharedImage->show();
}

void MetalLayer::showQueuedFrameNow()
{
    if (holdsQueuedFrame()) {
        showQueuedFrame();
    }
}

bool MetalLayer::holdsQueuedFrame() const
{
    return _sharedImage && _sharedImage->holdsFrame();
}

bool MetalLayer::showDrawnFrame()
{
    if (!holdsQueuedFrame()) {
        return false;
    }
    if (_sharedImage->frameIsDrawn()) {
        showQueuedFrame();
    }
    return _sharedImage->holdsFrame();
}

bool MetalLayer::presentThroughSurface(Texture* texture)
{
    GLContext* context = GLContext::shared();
    if (!context->makeCurrent(_surface)) {
        return false;
    }
    EGLint width = 0;
    EGLint height = 0;
    eglQuerySurface(context->display(), _surface, EGL_WIDTH, &width);
    eglQuerySurface(context->display(), _surface, EGL_HEIGHT, &height);
    if (_readFramebuffer == 0) {
        glCreateFramebuffers(1, &_readFramebuffer);
    }
    glNamedFramebufferTexture(_readFramebuffer, GL_COLOR_ATTACHMENT0, texture->glName(), 0);
    // The context was first made current without a surface, which leaves
    // the window's framebuffer drawing nowhere until it is told otherwise.
    glNamedFramebufferDrawBuffer(0, GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    const auto textureWidth = static_cast<GLint>(texture->width());
    const auto textureHeight = static_cast<GLint>(texture->height());
    const bool sameSize = textureWidth == width && textureHeight == height;
    // The texture's row 0 is the top; the window's is the bottom.
    glBlitNamedFramebuffer(_readFramebuffer, 0, 0, 0, textureWidth, textureHeight, 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    if (_presentWait) {
        _presentWait();
    }
    return context->swap(_surface);
}

} // namespace mtl
