/*
 * Connects the shared editing behaviour to a delegate and draws the wrapped text with its caret.
 * Without a delegate, editing and changes are allowed and nothing is notified. Drawing lays the
 * text out first, then lays out the part before the caret separately to find the caret's row.
 */
#include "appkit/TextView.h"

#include "appkit/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace appkit {

std::string TextView::string() const
{
    return utf8FromUTF16(text16());
}

void TextView::setString(const std::string& text)
{
    replaceAllText(utf16FromUTF8(text));
}

bool TextView::shouldBeginEditing()
{
    return !_delegate || _delegate->textShouldBeginEditing(*this);
}

bool TextView::shouldChangeText(TextRange range, const std::u16string& replacement, const std::u16string&)
{
    return !_delegate || _delegate->textViewShouldChangeTextInRange(*this, range, replacement);
}

void TextView::didChangeText()
{
    if (_delegate) {
        Notification note;
        note.name = kTextDidChange;
        note.object = this;
        _delegate->textDidChange(note);
    }
}

void TextView::didEndEditing(TextMovement movement)
{
    if (_delegate) {
        Notification note;
        note.name = kTextDidEndEditing;
        note.object = this;
        note.userInfo[kTextMovementKey] = static_cast<unsigned long>(movement);
        _delegate->textDidEndEditing(note);
    }
}

void TextView::drawText(TextBitmap& bitmap, double scale)
{
    const Color color = textColor().value_or(Color::white());
    TextStyle style = styleFor(color, scale);
    style.boxWidth = static_cast<float>(bitmap.width);
    style.wrap = true;
    TextBitmap text;
    if (!text16().empty() && renderTextToBitmap(string(), style, text)) {
        blend(bitmap, text, 0, 0);
    }
    // Only the first responder shows a caret; empty text still reaches this point, so an empty
    // view can show one.
    if (!isFirstResponder()) {
        return;
    }
    // The caret ends the laid-out text before it: on its last line, after
    // what follows the last line break.
    const std::u16string prefix = text16().substr(0, caret());
    const size_t lineStart = prefix.find_last_of(u'\n');
    const std::string lastLine =
        utf8FromUTF16(lineStart == std::u16string::npos ? prefix : prefix.substr(lineStart + 1));
    LineMetrics metrics;
    if (!measureTextLine(lastLine, style, metrics)) {
        return;
    }
    TextBitmap before;
    int top = 0;
    if (renderTextToBitmap(utf8FromUTF16(prefix), style, before)) {
        // The caret's row is the last one of the rendered prefix: a height of 60 with lines of 20
        // puts its top at 40.
        top = before.height - metrics.lineHeight;
    } else {
        // When the prefix renders to nothing, its line breaks give the row: none gives 0, two with
        // lines of 20 give 40.
        top = static_cast<int>(std::count(prefix.begin(), prefix.end(), u'\n')) * metrics.lineHeight;
    }
    // An advance equal to the bitmap's width would lie one column past its right edge, hence the
    // limit.
    drawCaret(bitmap, std::min(metrics.advance, bitmap.width - 1), top, metrics.lineHeight, color);
}

} // namespace appkit
