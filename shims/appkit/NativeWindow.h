#pragma once

#include "appkit/Geometry.h"
#include "appkit/TextEditing.h"

#include <string>
#include <vector>

namespace mtl {
class MetalLayer;
struct LayerOverlay;
} // namespace mtl

namespace appkit {

class TextEditingView;
class Window;

// The content view of a native window: it carries the layer that the GPU
// draws into, which it binds to the window's surface, and the text controls
// laid over it, which the layer composites over each frame it presents.
class View {
public:
    void setWantsLayer(bool wantsLayer) { _wantsLayer = wantsLayer; }
    bool wantsLayer() const { return _wantsLayer; }
    // Retains the layer and attaches it to the window; false when it cannot
    // be attached (the layer is kept all the same).
    bool setLayer(mtl::MetalLayer* layer);
    mtl::MetalLayer* layer() const { return _layer; }

    // The size in points, which window coordinates and the subviews'
    // frames are measured in.
    const Size& frameSize() const { return _frameSize; }
    void setFrameSize(const Size& size) { _frameSize = size; }

    // Puts the view on top of the others (taking it from another
    // superview); not owned.
    void addSubview(TextEditingView* view);
    const std::vector<TextEditingView*>& subviews() const { return _subviews; }
    Window* window() const { return _owner; }

    // The visible subviews' drawings placed in a drawable of that many
    // pixels, bottom to top. The pixels stay valid until a subview changes.
    void composeOverlays(std::vector<mtl::LayerOverlay>& overlays, double drawableWidth, double drawableHeight);

    View(const View&) = delete;
    View& operator=(const View&) = delete;

private:
    friend class Window;
    friend class TextEditingView;
    View(Window* owner, void* x11Display, unsigned long x11Window)
        : _owner(owner), _display(x11Display), _window(x11Window)
    {}
    ~View();
    void removeSubview(TextEditingView* view);

    Window* _owner;
    void* _display;
    unsigned long _window;
    mtl::MetalLayer* _layer = nullptr;
    bool _wantsLayer = false;
    Size _frameSize;
    std::vector<TextEditingView*> _subviews;
};

// A native window over an X11 window (display connection and window id),
// as the window library made it. It keeps the first responder: the text
// control that keys and characters go to, which gives up that place when
// the user clicks elsewhere.
class Window {
public:
    Window(void* x11Display, unsigned long x11Window) : _contentView(this, x11Display, x11Window) {}
    ~Window();

    View* contentView() { return &_contentView; }
    void* x11Display() const { return _contentView._display; }
    unsigned long x11Window() const { return _contentView._window; }

    TextEditingView* firstResponder() const { return _firstResponder; }
    // Ends editing in the current first responder (movement Other), then
    // begins it in the view; null only ends. False when the view is not in
    // this window or refuses.
    bool makeFirstResponder(TextEditingView* view);
    // Tab in the view: editing moves to the next shown text control of the
    // window (the one before with backwards), the view's editing ending with
    // Tab or Backtab; false, and the view keeps editing, when it is the only
    // one.
    bool selectNextKeyView(TextEditingView* view, bool backwards);
    // A first responder that is shown in this window takes keys now.
    bool hasActiveResponder() const { return activeResponder() != nullptr; }

    // Input from the window library; true when a text control took it and
    // nothing else should see it. Points are in window coordinates.
    bool keyDown(Key key, unsigned modifiers);
    bool insertText(const std::string& utf8);
    bool mouseDown(Point location);
    bool mouseUp(Point location);

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

private:
    friend class TextEditingView;
    // The first responder when it can take input now.
    TextEditingView* activeResponder() const;
    void endEditing(TextEditingView* view, TextMovement movement);

    View _contentView;
    TextEditingView* _firstResponder = nullptr;
    bool _mouseTaken = false;
};

} // namespace appkit
