/*
 * Builds the one-line field on the shared editing: it reports to a delegate, lets an optional
 * formatter check and rewrite the text, and asks its cell where and how the text is drawn. Drawing
 * and clicking must agree, so drawText() records the text's left edge and scale, and
 * caretIndexForPoint() measures from them. A secure cell has bullets drawn and measured in place
 * of the characters, while the stored text stays as typed.
 */
#include "appkit/TextField.h"

#include "appkit/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace appkit {

namespace {

constexpr double kTextInset = 2.0;
// AppKit's grey for placeholders.
const Color kPlaceholderColor = Color::calibrated(0.5, 0.5, 0.5, 1.0);

std::string bulletsFor(const std::u16string& text)
{
    std::string bullets;
    // One bullet for each counted character, not each UTF-16 unit, so the bullets of a prefix end
    // where the caret belongs.
    for (size_t i = characterCount(text); i > 0; --i) {
        bullets += "\xE2\x97\x8F";
    }
    return bullets;
}

} // namespace

Rect TextFieldCell::drawingRectForBounds(const Rect& bounds) const
{
    // The inset is taken from both sides: a width of 100 at x 0 becomes 96 at x 2. Bounds narrower
    // than 4 give width 0, not a negative one.
    return Rect(bounds.origin.x + kTextInset, bounds.origin.y, std::max(0.0, bounds.size.width - 2 * kTextInset),
                bounds.size.height);
}

Size TextFieldCell::cellSizeForBounds(const Rect& bounds) const
{
    return {bounds.size.width, _control ? _control->lineHeight() : bounds.size.height};
}

TextField::TextField(const Rect& frame, std::unique_ptr<TextFieldCell> cell)
    : TextEditingView(frame), _cell(cell ? std::move(cell) : std::make_unique<TextFieldCell>())
{
    // The cell points back without owning; cellSizeForBounds() needs this to ask for the line
    // height.
    _cell->_control = this;
}

std::string TextField::stringValue() const
{
    return utf8FromUTF16(text16());
}

void TextField::setStringValue(const std::string& value)
{
    std::u16string text = utf16FromUTF8(value);
    if (_formatter) {
        // A value the formatter cannot turn into a string empties the field. The delegate hears
        // nothing of a text set this way.
        text = _formatter->stringForObjectValue(text).value_or(std::u16string());
    }
    replaceAllText(std::move(text));
}

void TextField::setPlaceholderString(const std::string& placeholder)
{
    _placeholder = placeholder;
    setNeedsDisplay();
}

double TextField::lineHeight() const
{
    LineMetrics metrics;
    // An empty text is enough, as only the font's line height is wanted. Scale 1.0 keeps the
    // result in points.
    return measureTextLine("", styleFor(Color::white(), 1.0), metrics) ? metrics.lineHeight : frame().size.height;
}

Notification TextField::notification(const char* name) const
{
    Notification note;
    note.name = name;
    note.object = const_cast<TextField*>(this);
    return note;
}

void TextField::didBeginEditing()
{
    // The editor is placed before the delegate is told, because drawText() takes its area from the
    // cell's editor frame while editing.
    _cell->editWithFrame(Rect(0, 0, frame().size.width, frame().size.height));
    if (_delegate) {
        _delegate->controlTextDidBeginEditing(notification(kControlTextDidBeginEditing));
    }
}

bool TextField::shouldChangeText(TextRange, const std::u16string&, const std::u16string& proposed)
{
    // The formatter judges the whole text as it would become, next to the current one, not just
    // the inserted part.
    return !_formatter || _formatter->isPartialStringValid(proposed, text16(), nullptr);
}

void TextField::didChangeText()
{
    if (_delegate) {
        _delegate->controlTextDidChange(notification(kControlTextDidChange));
    }
}

void TextField::didEndEditing(TextMovement movement)
{
    if (_formatter) {
        std::u16string value;
        // Text that the formatter can read is rewritten in its standard form; text it cannot read
        // stays as typed. This happens before the notification, so the delegate reads the final
        // text, and for every movement, Cancel included.
        if (_formatter->getObjectValue(value, text16(), nullptr)) {
            replaceAllText(_formatter->stringForObjectValue(value).value_or(std::u16string()));
        }
    }
    Notification note = notification(kControlTextDidEndEditing);
    note.userInfo[kTextMovementKey] = static_cast<unsigned long>(movement);
    if (_delegate) {
        _delegate->controlTextDidEndEditing(note);
    }
}

void TextField::frameDidChange()
{
    // The field editor follows a field that moves while the user types.
    if (isFirstResponder()) {
        _cell->editWithFrame(Rect(0, 0, frame().size.width, frame().size.height));
    }
}

void TextField::drawText(TextBitmap& bitmap, double scale)
{
    const bool editing = isFirstResponder();
    const Rect bounds(0, 0, frame().size.width, frame().size.height);
    const Rect area = editing ? _cell->editorFrame() : _cell->drawingRectForBounds(bounds);
    const bool showsPlaceholder = text16().empty();
    // The placeholder is chosen first, so it stays readable in a secure field too.
    const std::string shown = showsPlaceholder    ? _placeholder
                              : _cell->isSecure() ? bulletsFor(text16())
                                                  : stringValue();
    const TextStyle style =
        styleFor(showsPlaceholder ? kPlaceholderColor : textColor().value_or(Color::white()), scale);

    LineMetrics whole;
    LineMetrics beforeCaret;
    // Converted in the same way as the shown text, so that its advance is the caret's offset
    // within what is drawn.
    const std::u16string prefix = text16().substr(0, caret());
    const std::string shownPrefix = _cell->isSecure() ? bulletsFor(prefix) : utf8FromUTF16(prefix);
    if (!measureTextLine(shown, style, whole) ||
        !measureTextLine(showsPlaceholder ? "" : shownPrefix, style, beforeCaret)) {
        return;
    }
    const int left = static_cast<int>(std::lround(area.origin.x * scale));
    const int top = static_cast<int>(std::lround(area.origin.y * scale));
    const int width = static_cast<int>(std::lround(area.size.width * scale));
    const int spare = width - whole.advance;
    const int horizontal = style.alignment & 0x0F;
    // With width 100 and advance 60, right alignment starts 40 pixels in and centre 20. Text wider
    // than the area starts at the left edge whatever the alignment.
    int x = left + (spare > 0 ? (horizontal == 2 ? spare : horizontal == 3 ? spare / 2 : 0) : 0);
    if (editing) {
        // The text slides left so that the caret stays in sight.
        const int caretX = x + beforeCaret.advance;
        if (caretX > left + width - 1) {
            // With left 2 and width 96 the last column is 97; a caret at 120 moves the text 23 to
            // the left. The slide is worked out anew at each drawing, so no scroll position is
            // kept.
            x -= caretX - (left + width - 1);
        }
    }
    _drawnTextX = x;
    _drawnScale = scale;
    TextBitmap line;
    if (!shown.empty() && renderTextToBitmap(shown, style, line)) {
        // An intermediate bitmap is needed because blend() clips only at bitmap edges: its width
        // cuts the text at the area's right, and the loop below clears what slid out on the left.
        TextBitmap clipped;
        clipped.width = std::min(bitmap.width, left + width);
        clipped.height = bitmap.height;
        clipped.pixels.assign(static_cast<size_t>(clipped.width) * clipped.height * 4, 0);
        blend(clipped, line, x, top);
        // Only the drawing area shows text.
        for (int row = 0; row < clipped.height; ++row) {
            std::fill_n(clipped.pixels.begin() + static_cast<std::ptrdiff_t>(row) * clipped.width * 4,
                        std::min(left, clipped.width) * 4, 0);
        }
        blend(bitmap, clipped, 0, 0);
    }
    if (editing) {
        // Drawn after the text so that it lies on top; beside a placeholder it stands at the
        // start, where typing will begin.
        drawCaret(bitmap, x + (showsPlaceholder ? 0 : beforeCaret.advance), top, whole.lineHeight,
                  textColor().value_or(Color::white()));
    }
}

size_t TextField::caretIndexForPoint(Point point) const
{
    if (text16().empty()) {
        return 0;
    }
    // Measured as last drawn; before any drawing, from the drawing area.
    const double scale = _drawnScale > 0 ? _drawnScale : 1.0;
    const double originX =
        _drawnScale > 0 ? _drawnTextX
                        : _cell->drawingRectForBounds(Rect(0, 0, frame().size.width, frame().size.height)).origin.x;
    const TextStyle style = styleFor(Color::white(), scale);
    // In pixels from the start of the text: x 30 at scale 2 with the text at 4 gives 56. Text that
    // slid left has a smaller origin, which the subtraction accounts for.
    const double target = point.x * scale - originX;
    size_t best = 0;
    double bestDistance = std::abs(target);
    for (size_t i = nextCharacterBoundary(text16(), 0); i > 0; i = nextCharacterBoundary(text16(), i)) {
        const std::u16string prefix = text16().substr(0, i);
        LineMetrics metrics;
        if (!measureTextLine(_cell->isSecure() ? bulletsFor(prefix) : utf8FromUTF16(prefix), style, metrics)) {
            break;
        }
        const double distance = std::abs(target - metrics.advance);
        // The nearest boundary wins, and a tie keeps the earlier one. For boundaries at 0, 10 and
        // 20 and a target of 14, the distances 14, 4 and 6 choose the second.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        // Ends the loop at the last boundary, whatever nextCharacterBoundary() would return from
        // there.
        if (i == text16().size()) {
            break;
        }
    }
    return best;
}

// A missing cell is replaced here because the base constructor would fill in a plain
// TextFieldCell.
SecureTextField::SecureTextField(const Rect& frame, std::unique_ptr<SecureTextFieldCell> cell)
    : TextField(frame, cell ? std::move(cell) : std::make_unique<SecureTextFieldCell>())
{}

} // namespace appkit
