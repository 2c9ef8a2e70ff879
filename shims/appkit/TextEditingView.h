#pragma once

#include "appkit/Color.h"
#include "appkit/Font.h"
#include "appkit/Geometry.h"
#include "appkit/TextBitmap.h"
#include "appkit/TextEditing.h"

#include <optional>
#include <string>

namespace appkit {

class View;
class Window;

// A view that edits text: the part the single-line, secure and multi-line
// controls share. It lives in a window's content view with a frame in
// window coordinates, takes keys and characters from the window while it is
// the first responder, and draws itself into a bitmap that the window's
// layer lays over the frame when it presents.
class TextEditingView {
public:
    virtual ~TextEditingView();

    TextEditingView(const TextEditingView&) = delete;
    TextEditingView& operator=(const TextEditingView&) = delete;

    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame);
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden);
    bool wantsLayer() const { return _wantsLayer; }
    void setWantsLayer(bool wantsLayer) { _wantsLayer = wantsLayer; }
    const Color& backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const Color& color);

    // Text colour and font: none until set, drawn as white and the system
    // font of two thirds of the height.
    const std::optional<Color>& textColor() const { return _textColor; }
    void setTextColor(const std::optional<Color>& color);
    const std::optional<Font>& font() const { return _font; }
    void setFont(const std::optional<Font>& font);
    TextAlignment alignment() const { return _alignment; }
    void setAlignment(TextAlignment alignment);
    // For a dialog that shows only the control being edited of its several
    // fields: Tab and Shift-Tab end editing with Tab or Backtab even when
    // this is the only control shown, and the dialog moves on. Off, a lone
    // control keeps the keyboard.
    bool tabEndsEditing() const { return _tabEndsEditing; }
    void setTabEndsEditing(bool ends) { _tabEndsEditing = ends; }

    // The text as UTF-16, as native strings hold it.
    const std::u16string& text16() const { return _text; }
    size_t caret() const { return _caret; }

    View* superview() const { return _superview; }
    Window* window() const;
    void removeFromSuperview();
    // False when the view is in no window or refuses to edit.
    bool becomeFirstResponder();
    // Ends editing with movement Other; true when the view is no longer the
    // first responder.
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // Events from the window while this is its first responder.
    void keyDown(Key key, unsigned modifiers);
    void insertText(const std::string& utf8);
    // A click inside the frame (window coordinates) places the caret.
    void mouseDown(Point location);

    // Premultiplied RGBA of the frame at that many pixels per point, top
    // row first; null when there is nothing to draw. Kept until something
    // that shows changes.
    const TextBitmap* render(double scale);

    // Called whenever what a text view shows changes (its drawing, its
    // frame, hidden or shown, added or removed), so that the owner of the
    // window's frames presents one; nothing is called until it is set.
    using DisplayChangeHandler = void (*)();
    static void setDisplayChangeHandler(DisplayChangeHandler handler) { displayChangeHandler = handler; }

protected:
    explicit TextEditingView(const Rect& frame) : _frame(frame) {}

    // Replaces the text without asking anyone, caret at the end.
    void replaceAllText(std::u16string text);
    void setNeedsDisplay();

    // The view's own answers, asked by the editing above.
    virtual bool shouldBeginEditing() { return true; }
    virtual void didBeginEditing() = 0;
    virtual bool shouldChangeText(TextRange range, const std::u16string& replacement,
                                  const std::u16string& proposed) = 0;
    virtual void didChangeText() = 0;
    virtual void didEndEditing(TextMovement movement) = 0;
    virtual bool insertsLineBreaks() const = 0;
    virtual void frameDidChange() {}
    // The caret position nearest to a point in the view's own flipped
    // coordinates; the end of the text unless the view knows better.
    virtual size_t caretIndexForPoint(Point) const { return _text.size(); }
    void setCaret(size_t caret);
    // Draws the text (with its caret while editing) into the bitmap.
    virtual void drawText(TextBitmap& bitmap, double scale) = 0;

    // Helpers for drawing.
    TextStyle styleFor(const Color& color, double scale) const;
    Font effectiveFont() const;
    static void fill(TextBitmap& bitmap, const Color& color);
    // Lays src over dst with its top-left corner at (x, y), clipped.
    static void blend(TextBitmap& dst, const TextBitmap& src, int x, int y);
    static void drawCaret(TextBitmap& bitmap, int x, int top, int height, const Color& color);

private:
    friend class View;
    friend class Window;

    static void displayChanged();
    static inline DisplayChangeHandler displayChangeHandler = nullptr;

    void edit(TextRange range, const std::u16string& replacement);
    void endEditing(TextMovement movement);

    Rect _frame;
    bool _hidden = false;
    bool _wantsLayer = false;
    Color _backgroundColor = Color::white();
    std::optional<Color> _textColor;
    std::optional<Font> _font;
    TextAlignment _alignment = TextAlignment::Natural;
    bool _tabEndsEditing = false;
    std::u16string _text;
    size_t _caret = 0;
    View* _superview = nullptr;

    TextBitmap _bitmap;
    bool _bitmapValid = false;
    double _bitmapScale = 0;
};

} // namespace appkit
