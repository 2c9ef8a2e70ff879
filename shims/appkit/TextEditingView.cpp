/*
 * Turns keys, typed text and clicks into changes of a UTF-16 text and its caret, and keeps the
 * drawn result as a cached bitmap. What the user types or deletes goes through edit(), which asks
 * the derived control before it stores anything and tells it afterwards. Who is being edited is
 * known only to the window, so focus questions and the end of editing go there. Visible changes
 * mark the bitmap stale, and render() redraws it on demand.
 */
#include "appkit/TextEditingView.h"

#include "appkit/NativeWindow.h"
#include "appkit/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace appkit {

TextEditingView::~TextEditingView()
{
    // Must come before the removal below, because window() is found through _superview. The
    // derived part is already destroyed here, so overrides such as didEndEditing are out of reach
    // and the pointer is cleared directly.
    if (Window* owner = window(); owner && owner->_firstResponder == this) {
        // Going away: nobody is told, as nobody could ask it anything.
        owner->_firstResponder = nullptr;
    }
    if (_superview) {
        _superview->removeSubview(this);
    }
}

void TextEditingView::setFrame(const Rect& frame)
{
    if (frame == _frame) {
        return;
    }
    _frame = frame;
    frameDidChange();
    setNeedsDisplay();
}

void TextEditingView::setHidden(bool hidden)
{
    if (hidden != _hidden) {
        // Hiding changes no pixel, so the bitmap stays valid. The handler runs while isHidden()
        // still gives the old value.
        displayChanged();
    }
    _hidden = hidden;
}

void TextEditingView::setNeedsDisplay()
{
    // Marked stale before the handler runs, so a handler that renders at once gets a new drawing.
    _bitmapValid = false;
    displayChanged();
}

void TextEditingView::displayChanged()
{
    if (displayChangeHandler) {
        displayChangeHandler();
    }
}

void TextEditingView::setBackgroundColor(const Color& color)
{
    _backgroundColor = color;
    setNeedsDisplay();
}

void TextEditingView::setTextColor(const std::optional<Color>& color)
{
    _textColor = color;
    setNeedsDisplay();
}

void TextEditingView::setFont(const std::optional<Font>& font)
{
    _font = font;
    // A control's layout may depend on the font as well as the frame, as a text field's line
    // height does.
    frameDidChange();
    setNeedsDisplay();
}

void TextEditingView::setAlignment(TextAlignment alignment)
{
    _alignment = alignment;
    setNeedsDisplay();
}

Window* TextEditingView::window() const
{
    return _superview ? _superview->window() : nullptr;
}

void TextEditingView::removeFromSuperview()
{
    if (!_superview) {
        return;
    }
    displayChanged();
    // Editing ends while _superview is still set, since window() and isFirstResponder() depend on
    // it.
    if (Window* owner = window(); owner && owner->_firstResponder == this) {
        owner->endEditing(this, TextMovement::Other);
    }
    // The end of editing may already have taken it out.
    if (_superview) {
        _superview->removeSubview(this);
        _superview = nullptr;
    }
}

bool TextEditingView::becomeFirstResponder()
{
    Window* owner = window();
    return owner && owner->makeFirstResponder(this);
}

bool TextEditingView::resignFirstResponder()
{
    Window* owner = window();
    if (owner && owner->_firstResponder == this) {
        owner->endEditing(this, TextMovement::Other);
    }
    // Asked again after the call instead of assumed; a view in no window also answers true.
    return !isFirstResponder();
}

bool TextEditingView::isFirstResponder() const
{
    Window* owner = window();
    return owner && owner->_firstResponder == this;
}

void TextEditingView::replaceAllText(std::u16string text)
{
    _text = std::move(text);
    // The old caret could lie beyond a shorter text, and the editing code counts on _caret <=
    // _text.size().
    _caret = _text.size();
    setNeedsDisplay();
}

void TextEditingView::edit(TextRange range, const std::u16string& replacement)
{
    // Compared by subtraction so that location + length cannot wrap; the first test keeps the
    // subtraction from going below zero. With 5 units, {3, 2} passes and {3, 3} is dropped.
    if (range.location > _text.size() || range.length > _text.size() - range.location) {
        return;
    }
    // Worked out on a copy, so a refusal leaves text and caret as they were.
    std::u16string proposed = _text;
    proposed.replace(range.location, range.length, replacement);
    if (!shouldChangeText(range, replacement, proposed)) {
        return;
    }
    _text = std::move(proposed);
    // The caret lands behind the new text: replacing {2, 1} in "abcd" with "XY" gives "abXYd" and
    // caret 4.
    _caret = range.location + replacement.size();
    setNeedsDisplay();
    // Comes last, so that whoever is told sees the finished state and may replace the text without
    // being overwritten here.
    didChangeText();
}

void TextEditingView::endEditing(TextMovement movement)
{
    if (Window* owner = window()) {
        owner->endEditing(this, movement);
    }
}

void TextEditingView::keyDown(Key key, unsigned modifiers)
{
    switch (key) {
    case Key::Backspace:
        if (_caret > 0) {
            // With the caret at 5 and the previous boundary at 3, the range is {3, 2}, so the
            // units of one character go together.
            const size_t start = previousCharacterBoundary(_text, _caret);
            edit({start, _caret - start}, u"");
        }
        break;
    case Key::DeleteForward:
        if (_caret < _text.size()) {
            edit({_caret, nextCharacterBoundary(_text, _caret) - _caret}, u"");
        }
        break;
    case Key::Left:
        setCaret(previousCharacterBoundary(_text, _caret));
        break;
    case Key::Right:
        setCaret(nextCharacterBoundary(_text, _caret));
        break;
    case Key::Home:
        setCaret(0);
        break;
    case Key::End:
        setCaret(_text.size());
        break;
    case Key::Return:
        if (insertsLineBreaks()) {
            edit({_caret, 0}, u"\n");
        } else {
            endEditing(TextMovement::Return);
        }
        break;
    case Key::Tab:
        // Tab moves the keyboard to the window's next text control; the only
        // one keeps it, as a lone field does on a desktop, unless its dialog
        // has fields of its own to move to.
        if (Window* owner = window()) {
            const bool backwards = (modifiers & kShiftKeyMask) != 0;
            if (!owner->selectNextKeyView(this, backwards) && _tabEndsEditing) {
                endEditing(backwards ? TextMovement::Backtab : TextMovement::Tab);
            }
        }
        break;
    case Key::Escape:
        // No earlier text is kept here to go back to; the movement is what tells the receiver that
        // the edit was given up.
        endEditing(TextMovement::Cancel);
        break;
    }
}

void TextEditingView::mouseDown(Point location)
{
    // Window y grows upwards, the view's own y downwards from its top. For a frame at (10, 20) of
    // height 30, a click at (15, 45) becomes (5, 5).
    setCaret(caretIndexForPoint({location.x - _frame.origin.x, _frame.origin.y + _frame.size.height - location.y}));
}

void TextEditingView::setCaret(size_t caret)
{
    _caret = std::min(caret, _text.size());
    setNeedsDisplay();
}

void TextEditingView::insertText(const std::string& utf8)
{
    // A paste may carry what no field shows (a line break in a one-line
    // field, an escape sequence, a mark that reverses the text after it): it
    // is dropped, so the field shows the very text it holds.
    const std::u16string text = withoutControlCharacters(utf16FromUTF8(utf8), insertsLineBreaks());
    // Input that was filtered away entirely must not reach edit(), which would report a change
    // that did not happen.
    if (!text.empty()) {
        edit({_caret, 0}, text);
    }
}

const TextBitmap* TextEditingView::render(double scale)
{
    const int width = static_cast<int>(std::lround(_frame.size.width * scale));
    const int height = static_cast<int>(std::lround(_frame.size.height * scale));
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // The scale is compared as well as the size, because two scales can round to the same size: a
    // height of 20 gives 20 pixels at 1.0 and at 1.01. The pointer returned is to this one bitmap,
    // which the next redraw overwrites.
    if (!_bitmapValid || _bitmapScale != scale || _bitmap.width != width || _bitmap.height != height) {
        _bitmap.width = width;
        _bitmap.height = height;
        _bitmap.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        fill(_bitmap, _backgroundColor);
        drawText(_bitmap, scale);
        _bitmapValid = true;
        _bitmapScale = scale;
    }
    return &_bitmap;
}

Font TextEditingView::effectiveFont() const
{
    // A height of 20 gives 13 points; the lower limit of 1 covers very low or empty frames.
    return _font ? *_font : Font::systemFont(std::max(1.0, std::floor(_frame.size.height * 2 / 3)));
}

TextStyle TextEditingView::styleFor(const Color& color, double scale) const
{
    // The box sizes stay 0, so the text decides how large its bitmap is. Natural and Justified are
    // drawn as left.
    TextStyle style;
    const Font font = effectiveFont();
    style.fontName = font.fontName();
    style.fontSize = std::max(1, static_cast<int>(std::lround(font.pointSize() * scale)));
    style.red = Color::byteOf(color.red);
    style.green = Color::byteOf(color.green);
    style.blue = Color::byteOf(color.blue);
    style.alpha = Color::byteOf(color.alpha);
    // The bitmap's codes: horizontal 1 left, 2 right, 3 centre.
    style.alignment = 0x10 | (_alignment == TextAlignment::Right ? 2 : _alignment == TextAlignment::Center ? 3 : 1);
    return style;
}

void TextEditingView::fill(TextBitmap& bitmap, const Color& color)
{
    const uint8_t a = Color::byteOf(color.alpha);
    // Colours are multiplied by alpha because the bitmap is premultiplied: red 1.0 at alpha 0.5 is
    // stored as the byte of 0.5.
    const uint8_t pixel[4] = {Color::byteOf(color.red * color.alpha), Color::byteOf(color.green * color.alpha),
                              Color::byteOf(color.blue * color.alpha), a};
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        std::copy(pixel, pixel + 4, bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TextEditingView::blend(TextBitmap& dst, const TextBitmap& src, int x, int y)
{
    // A negative y or x skips the source pixels outside dst: y = -3 starts at source row 3.
    for (int row = std::max(0, -y); row < src.height && y + row < dst.height; ++row) {
        for (int column = std::max(0, -x); column < src.width && x + column < dst.width; ++column) {
            const uint8_t* s = &src.pixels[(static_cast<size_t>(row) * src.width + column) * 4];
            uint8_t* d = &dst.pixels[(static_cast<size_t>(y + row) * dst.width + x + column) * 4];
            const unsigned inverse = 255u - s[3];
            for (int k = 0; k < 4; ++k) {
                // Source over destination, with 127 added to round to nearest. For s 100 with
                // alpha 128 over d 200, 200 * 127 / 255 rounds to 100, giving 200. The sum stays
                // within 255 as long as no source colour exceeds its alpha.
                d[k] = static_cast<uint8_t>(s[k] + (d[k] * inverse + 127) / 255);
            }
        }
    }
}

void TextEditingView::drawCaret(TextBitmap& bitmap, int x, int top, int height, const Color& color)
{
    TextBitmap caret;
    caret.width = 1;
    caret.height = std::max(1, height);
    caret.pixels.assign(static_cast<size_t>(caret.height) * 4, 0);
    fill(caret, color);
    // Clamped so that a caret just behind the last column still shows: x 100 in a width of 100 is
    // drawn at 99. The inner max keeps the clamp's limits in order for a bitmap of width 0.
    blend(bitmap, caret, std::clamp(x, 0, std::max(0, bitmap.width - 1)), top);
}

} // namespace appkit
