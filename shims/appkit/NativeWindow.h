#pragma once

namespace mtl {
class MetalLayer;
}

namespace appkit {

// The content view of a native window: it carries the layer that the GPU
// draws into, which it binds to the window's surface.
class View {
public:
    void setWantsLayer(bool wantsLayer) { _wantsLayer = wantsLayer; }
    bool wantsLayer() const { return _wantsLayer; }
    // Retains the layer and attaches it to the window; false when it cannot
    // be attached (the layer is kept all the same).
    bool setLayer(mtl::MetalLayer* layer);
    mtl::MetalLayer* layer() const { return _layer; }

    View(const View&) = delete;
    View& operator=(const View&) = delete;

private:
    friend class Window;
    View(void* x11Display, unsigned long x11Window) : _display(x11Display), _window(x11Window) {}
    ~View();

    void* _display;
    unsigned long _window;
    mtl::MetalLayer* _layer = nullptr;
    bool _wantsLayer = false;
};

// A native window over an X11 window (display connection and window id),
// as the window library made it.
class Window {
public:
    Window(void* x11Display, unsigned long x11Window) : _contentView(x11Display, x11Window) {}

    View* contentView() { return &_contentView; }
    void* x11Display() const { return _contentView._display; }
    unsigned long x11Window() const { return _contentView._window; }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

private:
    View _contentView;
};

} // namespace appkit
