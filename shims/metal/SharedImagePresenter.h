#pragma once

#include "metal/Texture.h"

#include <cstdint>
#include <memory>

namespace mtl {

// Shows frames in an X11 window by copying their pixels into an image the
// X server shares with us and asking it to put that image in the window.
// With a rasteriser on the processor this is a plain copy each way, where
// a window surface would draw the frame again into its back buffer and
// send it through the X socket.
class SharedImagePresenter {
public:
    // Null when the display shares no memory with us (a remote server, or
    // no MIT-SHM) or the window's pixels are not 32-bit BGR(A).
    static std::unique_ptr<SharedImagePresenter> make(void* x11Display, unsigned long x11Window);

    ~SharedImagePresenter();
    SharedImagePresenter(const SharedImagePresenter&) = delete;
    SharedImagePresenter& operator=(const SharedImagePresenter&) = delete;

    // Takes the texture as the next frame to show: false when its format or
    // size (the window's, which a window surface would stretch to) do not
    // fit, and the frame must be shown another way. Its drawing is not
    // waited for here: the frame is held (and its texture kept from reuse)
    // until show reads it, so the caller goes on while the rasteriser
    // finishes it. A frame still held is shown first, so none is skipped.
    // With a changed part (rows from the top), only that part differs from
    // the frame shown before: only it is copied and put, while the image
    // holds that frame; otherwise the whole frame is.
    bool queue(Texture& texture, const Region* changed = nullptr);
    // Whether a queued frame waits to be shown.
    bool holdsFrame() const { return _queued != nullptr; }
    // Whether the held frame's drawing is complete, so show would not wait.
    bool frameIsDrawn() const;
    // Copies the held frame into the image once its drawing is complete
    // (waiting for it) and lets go of it; false when no frame is held.
    bool load();
    // Puts the loaded image (the part load copied) in the window and waits
    // until the server has read it, so the next load cannot tear it.
    bool show();
    // The part of the window the last load copied, and so the next show
    // puts; the whole image after a whole frame.
    const Region& loadedArea() const { return _loaded; }

private:
    struct Image;
    SharedImagePresenter(void* x11Display, unsigned long x11Window, void* visual, int depth);

    // Lets go of the held frame without showing it.
    void dropFrame();
    // An image of that size, made anew when the size changed.
    bool fit(uint32_t width, uint32_t height);
    void dropImage();

    void* _display = nullptr;
    unsigned long _window = 0;
    void* _visual = nullptr;
    int _depth = 0;
    void* _context = nullptr;
    std::unique_ptr<Image> _image;
    // The frame queued and the fence set behind its drawing.
    Texture* _queued = nullptr;
    void* _drawn = nullptr;
    // The part of the queued frame to copy.
    Region _changed;
    Region _loaded;
    // Whether the image holds the frame shown last, so a frame that
    // changes part of it needs only that part copied.
    bool _holdsShownFrame = false;
};

} // namespace mtl
