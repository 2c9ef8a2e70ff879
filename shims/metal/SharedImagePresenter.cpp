#include "metal/SharedImagePresenter.h"

#include "metal/GLContext.h"
#include "metal/PixelFormat.h"
#include "metal/Texture.h"

#include "metal/GL.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace mtl {

namespace {

// Whether the visual's pixels are the bytes of a BGRA8 texture: 32 bits,
// blue in the lowest byte.
bool holdsBgraBytes(const XWindowAttributes& attributes)
{
    const Visual* visual = attributes.visual;
    return visual && visual->c_class == TrueColor && (attributes.depth == 24 || attributes.depth == 32) &&
           visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
}

// Set while a segment is attached: an X error then means the server cannot
// reach our memory.
bool attachFailed = false;

int noteAttachError(Display*, XErrorEvent*)
{
    attachFailed = true;
    return 0;
}

// How long show waits for a frame's drawing before it reads the texture,
// which then waits on its own: a bound, not a pace.
constexpr GLuint64 kDrawingWaitNanoseconds = 5'000'000'000;

GLsync fenceOf(void* fence)
{
    return static_cast<GLsync>(fence);
}

} // namespace

struct SharedImagePresenter::Image {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
};

std::unique_ptr<SharedImagePresenter> SharedImagePresenter::make(void* x11Display, unsigned long x11Window)
{
    auto* display = static_cast<Display*>(x11Display);
    XWindowAttributes attributes{};
    if (!display || !XShmQueryExtension(display) || !XGetWindowAttributes(display, x11Window, &attributes) ||
        !holdsBgraBytes(attributes)) {
        return nullptr;
    }
    std::unique_ptr<SharedImagePresenter> presenter(
        new SharedImagePresenter(x11Display, x11Window, attributes.visual, attributes.depth));
    if (!presenter->_context ||
        !presenter->fit(static_cast<uint32_t>(attributes.width), static_cast<uint32_t>(attributes.height))) {
        return nullptr;
    }
    return presenter;
}

SharedImagePresenter::SharedImagePresenter(void* x11Display, unsigned long x11Window, void* visual, int depth)
    : _display(x11Display), _window(x11Window), _visual(visual), _depth(depth)
{
    _context = XCreateGC(static_cast<Display*>(_display), _window, 0, nullptr);
}

SharedImagePresenter::~SharedImagePresenter()
{
    dropFrame();
    dropImage();
    if (_context) {
        XFreeGC(static_cast<Display*>(_display), static_cast<GC>(_context));
    }
}

void SharedImagePresenter::dropImage()
{
    if (!_image) {
        return;
    }
    auto* display = static_cast<Display*>(_display);
    XShmDetach(display, &_image->segment);
    XSync(display, False);
    shmdt(_image->segment.shmaddr);
    // The pixels are the segment's, not Xlib's to free.
    _image->image->data = nullptr;
    XDestroyImage(_image->image);
    _image.reset();
}

bool SharedImagePresenter::fit(uint32_t width, uint32_t height)
{
    if (_image && static_cast<uint32_t>(_image->image->width) == width &&
        static_cast<uint32_t>(_image->image->height) == height) {
        return true;
    }
    dropImage();
    auto* display = static_cast<Display*>(_display);
    auto made = std::make_unique<Image>();
    XImage* image = XShmCreateImage(display, static_cast<Visual*>(_visual), static_cast<unsigned>(_depth), ZPixmap,
                                    nullptr, &made->segment, width, height);
    if (!image) {
        return false;
    }
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return false;
    }
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    made->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (made->segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* address = shmat(made->segment.shmid, nullptr, 0);
    // Removed now, the segment goes when both sides let go of it, even if
    // this process ends without detaching.
    shmctl(made->segment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        XDestroyImage(image);
        return false;
    }
    made->segment.shmaddr = static_cast<char*>(address);
    made->segment.readOnly = False;
    image->data = made->segment.shmaddr;
    made->image = image;
    attachFailed = false;
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(noteAttachError);
    const bool attached = XShmAttach(display, &made->segment) && (XSync(display, False), !attachFailed);
    XSetErrorHandler(previous);
    if (!attached) {
        shmdt(made->segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return false;
    }
    _image = std::move(made);
    _holdsShownFrame = false;
    return true;
}

void SharedImagePresenter::dropFrame()
{
    if (_drawn) {
        GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
        glDeleteSync(fenceOf(_drawn));
        _drawn = nullptr;
    }
    if (_queued) {
        _queued->release();
        _queued = nullptr;
    }
}

namespace {

// The changed part cut to an image of that size; the whole image without one.
Region clippedToImage(const Region* changed, uint32_t width, uint32_t height)
{
    if (!changed) {
        return {0, 0, width, height};
    }
    const uint32_t left = std::min(changed->x, width);
    const uint32_t top = std::min(changed->y, height);
    return {left, top, std::min(changed->width, width - left), std::min(changed->height, height - top)};
}

} // namespace

bool SharedImagePresenter::queue(Texture& texture, const Region* changed)
{
    if (texture.pixelFormat() != PixelFormat::BGRA8Unorm) {
        return false;
    }
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(static_cast<Display*>(_display), _window, &root, &x, &y, &width, &height, &border, &depth) ||
        width != texture.width() || height != texture.height() || !fit(width, height)) {
        // Shown another way, the frame leaves the image behind the window.
        _holdsShownFrame = false;
        return false;
    }
    if (_queued) {
        // Dropped unshown: the image no longer holds the frame before the
        // next one.
        _holdsShownFrame = false;
    }
    dropFrame();
    _changed = clippedToImage(_holdsShownFrame ? changed : nullptr, width, height);
    // The fence follows the frame's drawing; the flush hands that drawing to
    // the rasteriser now instead of at the read.
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    _drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    texture.retain();
    _queued = &texture;
    return true;
}

bool SharedImagePresenter::frameIsDrawn() const
{
    if (!_queued) {
        return false;
    }
    if (!_drawn) {
        return true;
    }
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    const GLenum status = glClientWaitSync(fenceOf(_drawn), 0, 0);
    // A failed wait is answered as drawn: the read then waits on its own.
    return status != GL_TIMEOUT_EXPIRED;
}

bool SharedImagePresenter::load()
{
    if (!_image || !_queued) {
        return false;
    }
    if (_drawn) {
        // Waited for here rather than inside the read, so that the read
        // itself is only the copy.
        GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
        glClientWaitSync(fenceOf(_drawn), GL_SYNC_FLUSH_COMMANDS_BIT, kDrawingWaitNanoseconds);
    }
    XImage* image = _image->image;
    // The image was fitted to the frame when it was queued; a window that
    // changed size since gets a frame of its own size next.
    const auto stride = static_cast<size_t>(image->bytes_per_line);
    _loaded = clippedToImage(&_changed, static_cast<uint32_t>(image->width), static_cast<uint32_t>(image->height));
    if (_loaded.width > 0 && _loaded.height > 0) {
        _queued->getBytes(image->data + _loaded.y * stride + size_t{_loaded.x} * 4, stride, _loaded);
    }
    dropFrame();
    _holdsShownFrame = true;
    return true;
}

bool SharedImagePresenter::show()
{
    if (!_image) {
        return false;
    }
    auto* display = static_cast<Display*>(_display);
    XImage* image = _image->image;
    if (_loaded.width == 0 || _loaded.height == 0) {
        // Nothing on screen changed.
        return true;
    }
    const auto x = static_cast<int>(_loaded.x);
    const auto y = static_cast<int>(_loaded.y);
    const bool put = XShmPutImage(display, _window, static_cast<GC>(_context), image, x, y, x, y, _loaded.width,
                                  _loaded.height, False);
    XSync(display, False);
    if (!put) {
        // The window missed this frame: the next is put whole.
        _holdsShownFrame = false;
    }
    return put;
}

} // namespace mtl
