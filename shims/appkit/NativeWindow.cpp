/*
 * Connects a window's text controls to the Metal layer that shows them and to the events they
 * receive. The content view keeps an ordered list of controls, which serves both as drawing order
 * and as Tab order, and hands their bitmaps to the layer through a callback. The window holds at
 * most one first responder; keys, text and clicks pass through activeResponder to reach it.
 * Delegates run during begin and end of editing and may change the responder, so the code looks at
 * _firstResponder again after such calls.
 */
#include "appkit/NativeWindow.h"

#include "appkit/TextEditingView.h"
#include "metal/MetalLayer.h"

#include <algorithm>
#include <cmath>

namespace appkit {

View::~View()
{
    // The controls are not owned here, so they are only told that their superview is gone.
    for (TextEditingView* view : _subviews) {
        view->_superview = nullptr;
    }
    if (_layer) {
        // The overlay callback captures this view, so it must be cleared before the view dies, as
        // the layer may live on with other owners.
        _layer->setOverlaySource(nullptr);
        _layer->detachFromWindow();
        _layer->release();
    }
}

bool View::setLayer(mtl::MetalLayer* layer)
{
    if (layer == _layer) {
        return layer && layer->isAttached();
    }
    // The new layer is retained before the old one is released, so that dropping the old one
    // cannot take the new one with it.
    if (layer) {
        layer->retain();
    }
    if (_layer) {
        _layer->setOverlaySource(nullptr);
        _layer->detachFromWindow();
        _layer->release();
    }
    _layer = layer;
    if (!_layer) {
        return false;
    }
    _layer->setOverlaySource([this](std::vector<mtl::LayerOverlay>& overlays, double width, double height) {
        composeOverlays(overlays, width, height);
    });
    return _layer->attachToWindow(_display, _window);
}

void View::addSubview(TextEditingView* view)
{
    if (!view) {
        return;
    }
    if (view->_superview && view->_superview != this) {
        view->removeFromSuperview();
    }
    // Erasing first keeps each control in the list once; adding one again moves it to the end,
    // where it is drawn last and comes last in Tab order.
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), view), _subviews.end());
    _subviews.push_back(view);
    view->_superview = this;
    view->setNeedsDisplay();
}

void View::removeSubview(TextEditingView* view)
{
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), view), _subviews.end());
}

void View::composeOverlays(std::vector<mtl::LayerOverlay>& overlays, double drawableWidth, double drawableHeight)
{
    // Points to pixels as the drawable measures the view; one to one until
    // the view knows its size.
    const double scale = _frameSize.width > 0 ? drawableWidth / _frameSize.width : 1.0;
    // Without a known height, the drawable's own is converted back to points, so the flip below
    // still works in one unit.
    const double height = _frameSize.height > 0 ? _frameSize.height : drawableHeight / scale;
    for (TextEditingView* view : _subviews) {
        if (view->isHidden()) {
            continue;
        }
        const TextBitmap* bitmap = view->render(scale);
        if (!bitmap) {
            continue;
        }
        const Rect& frame = view->frame();
        mtl::LayerOverlay overlay;
        overlay.x = static_cast<int>(std::lround(frame.origin.x * scale));
        // Frames are measured from the bottom, overlays from the top. With a view 600 high, a
        // frame at y 20 with height 30 and scale 2, the result is (600 - 20 - 30) * 2 = 1100.
        overlay.y = static_cast<int>(std::lround((height - frame.origin.y - frame.size.height) * scale));
        overlay.width = bitmap->width;
        overlay.height = bitmap->height;
        // The overlay only points at the bitmap's pixels, so the control's bitmap must stay
        // unchanged until the layer has used them.
        overlay.pixels = bitmap->pixels.data();
        overlays.push_back(overlay);
    }
}

Window::~Window()
{
    // The controls outlive no window: they only forget it.
    _firstResponder = nullptr;
}

bool Window::makeFirstResponder(TextEditingView* view)
{
    if (view == _firstResponder) {
        return true;
    }
    if (view && view->window() != this) {
        return false;
    }
    if (_firstResponder) {
        // The old control finishes before the new one is asked, so if the new one declines, the
        // window is left with no responder.
        endEditing(_firstResponder, TextMovement::Other);
        if (_firstResponder) {
            // Its delegate chose another responder meanwhile.
            return _firstResponder == view;
        }
    }
    if (!view || !view->shouldBeginEditing()) {
        return view == nullptr;
    }
    _firstResponder = view;
    // Editing starts with the caret after the last byte of the text.
    view->_caret = view->_text.size();
    view->setNeedsDisplay();
    view->didBeginEditing();
    return true;
}

void Window::endEditing(TextEditingView* view, TextMovement movement)
{
    // A control that is not being edited is ignored, so a repeated call does not notify its
    // delegate twice.
    if (view != _firstResponder || !view) {
        return;
    }
    // Cleared first: the delegate may open another control, or this one.
    _firstResponder = nullptr;
    view->setNeedsDisplay();
    view->didEndEditing(movement);
}

bool Window::selectNextKeyView(TextEditingView* view, bool backwards)
{
    const std::vector<TextEditingView*>& views = _contentView._subviews;
    const auto at = std::find(views.begin(), views.end(), view);
    if (!view || view != _firstResponder || at == views.end()) {
        return false;
    }
    const size_t count = views.size();
    const size_t start = static_cast<size_t>(at - views.begin());
    for (size_t step = 1; step < count; ++step) {
        // Adding count keeps the unsigned index from going below zero: with 3 controls, going back
        // from 0 gives (0 + 3 - 1) % 3 = 2. Steps stop short of count, so the starting control is
        // not offered to itself.
        TextEditingView* next = views[(backwards ? start + count - step : start + step) % count];
        if (next->isHidden()) {
            continue;
        }
        endEditing(view, backwards ? TextMovement::Backtab : TextMovement::Tab);
        // The delegate may have chosen a responder of its own meanwhile.
        return _firstResponder || makeFirstResponder(next);
    }
    return false;
}

TextEditingView* Window::activeResponder() const
{
    TextEditingView* view = _firstResponder;
    // A responder that is hidden or no longer in the content view gets no events, though it stays
    // recorded until its editing is ended.
    return view && !view->isHidden() && view->superview() == &_contentView ? view : nullptr;
}

bool Window::keyDown(Key key, unsigned modifiers)
{
    TextEditingView* view = activeResponder();
    if (!view) {
        return false;
    }
    view->keyDown(key, modifiers);
    return true;
}

bool Window::insertText(const std::string& utf8)
{
    TextEditingView* view = activeResponder();
    if (!view) {
        return false;
    }
    view->insertText(utf8);
    return true;
}

bool Window::mouseDown(Point location)
{
    TextEditingView* view = activeResponder();
    if (view && view->frame().contains(location)) {
        // Remembered so that the matching mouseUp is reported as taken too, wherever the button is
        // released.
        _mouseTaken = true;
        view->mouseDown(location);
        return true;
    }
    // A click elsewhere ends editing and goes on to whatever lies there.
    if (_firstResponder) {
        endEditing(_firstResponder, TextMovement::Other);
    }
    return false;
}

bool Window::mouseUp(Point)
{
    const bool taken = _mouseTaken;
    _mouseTaken = false;
    return taken;
}

} // namespace appkit
