#pragma once

#include "appkit/TextEditingView.h"

#include <memory>
#include <optional>
#include <string>

namespace appkit {

class TextField;

// Checks and converts what a text field holds; owned by its field.
class Formatter {
public:
    virtual ~Formatter() = default;
    // The text shown for the field's value; none shows nothing.
    virtual std::optional<std::u16string> stringForObjectValue(const std::u16string& value) const = 0;
    // The value for the edited text; false refuses it.
    virtual bool getObjectValue(std::u16string& value, const std::u16string& text, std::string* error) const = 0;
    // Whether an edit may turn the original text into the partial one.
    virtual bool isPartialStringValid(const std::u16string& partialString, const std::u16string& originalString,
                                      std::string* error) const = 0;
};

// How a text field lays out its one line: where the text is drawn, and
// where the field editor sits while the user types. Coordinates are the
// field's own, flipped (y grows downwards from the top).
class TextFieldCell {
public:
    virtual ~TextFieldCell() = default;

    // Inside the bounds, two points in from the sides, from the top.
    virtual Rect drawingRectForBounds(const Rect& bounds) const;
    // The size the content needs: the bounds' width and one line of the
    // control's font.
    Size cellSizeForBounds(const Rect& bounds) const;
    // Place the field editor where this cell draws in that frame, for
    // editing or for selecting.
    virtual void editWithFrame(const Rect& frame) { _editorFrame = drawingRectForBounds(frame); }
    virtual void selectWithFrame(const Rect& frame) { _editorFrame = drawingRectForBounds(frame); }
    const Rect& editorFrame() const { return _editorFrame; }

    virtual bool isSecure() const { return false; }
    // 4 truncates the tail; kept for the control's asking.
    int lineBreakMode() const { return _lineBreakMode; }
    void setLineBreakMode(int mode) { _lineBreakMode = mode; }

private:
    friend class TextField;
    const TextField* _control = nullptr;
    Rect _editorFrame;
    int _lineBreakMode = 0;
};

// The cell of a secure field: each character shows as one bullet.
class SecureTextFieldCell : public TextFieldCell {
public:
    bool isSecure() const override { return true; }
};

// A single-line text control. Return, Tab and Shift-Tab end editing with
// that movement; an edit its formatter refuses leaves the text as it was.
class TextField : public TextEditingView {
public:
    // Made with the cell given, or a plain one.
    explicit TextField(const Rect& frame, std::unique_ptr<TextFieldCell> cell = nullptr);

    std::string stringValue() const;
    // The value as its formatter shows it.
    void setStringValue(const std::string& value);
    const std::string& placeholderString() const { return _placeholder; }
    void setPlaceholderString(const std::string& placeholder);
    bool isBordered() const { return _bordered; }
    void setBordered(bool bordered) { _bordered = bordered; }

    Formatter* formatter() const { return _formatter.get(); }
    void setFormatter(std::unique_ptr<Formatter> formatter) { _formatter = std::move(formatter); }
    TextFieldDelegate* delegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    TextFieldCell& cell() const { return *_cell; }

    // One line of the font, in points.
    double lineHeight() const;

private:
    void didBeginEditing() override;
    bool shouldChangeText(TextRange range, const std::u16string& replacement, const std::u16string& proposed) override;
    void didChangeText() override;
    void didEndEditing(TextMovement movement) override;
    bool insertsLineBreaks() const override { return false; }
    void frameDidChange() override;
    void drawText(TextBitmap& bitmap, double scale) override;
    size_t caretIndexForPoint(Point point) const override;

    Notification notification(const char* name) const;

    std::unique_ptr<TextFieldCell> _cell;
    std::unique_ptr<Formatter> _formatter;
    TextFieldDelegate* _delegate = nullptr;
    std::string _placeholder;
    bool _bordered = true;
    // Where the text started in the last drawing, in its pixels.
    double _drawnTextX = 0;
    double _drawnScale = 0;
};

// A text field with a secure cell unless given another.
class SecureTextField : public TextField {
public:
    explicit SecureTextField(const Rect& frame, std::unique_ptr<SecureTextFieldCell> cell = nullptr);
};

} // namespace appkit
