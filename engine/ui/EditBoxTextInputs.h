#pragma once

#include "appkit/TextField.h"
#include "appkit/TextView.h"

#include <climits>
#include <memory>
#include <optional>
#include <string>

namespace kite::ui {

class UIEditBoxImplMac;

// The accessors the three native controls of an edit box share, so that
// the settings of one can move to its replacement. A getter gives none
// where the control has nothing to say.
class KiteUITextInput {
public:
    virtual ~KiteUITextInput() = default;

    virtual appkit::TextEditingView& view() = 0;

    virtual std::string kiteui_text() const = 0;
    virtual void kiteui_setText(const std::string& text) = 0;
    std::optional<appkit::Color> kiteui_textColor();
    void kiteui_setTextColor(const std::optional<appkit::Color>& color) { view().setTextColor(color); }
    std::optional<appkit::Font> kiteui_font() { return view().font(); }
    void kiteui_setFont(const std::optional<appkit::Font>& font) { view().setFont(font); }
    virtual std::optional<std::string> kiteui_placeholder() const = 0;
    virtual void kiteui_setPlaceholder(const std::string& placeholder) = 0;
    virtual std::optional<appkit::Color> kiteui_placeholderColor() const = 0;
    virtual void kiteui_setPlaceholderColor(const appkit::Color&) {}
    virtual std::optional<appkit::Font> kiteui_placeholderFont() = 0;
    virtual void kiteui_setPlaceholderFont(const appkit::Font&) {}
    appkit::TextAlignment kiteui_alignment() { return view().alignment(); }
    void kiteui_setTextHorizontalAlignment(appkit::TextAlignment alignment) { view().setAlignment(alignment); }
    virtual int kiteui_maxLength() const = 0;
    virtual void kiteui_setMaxLength(int maxLength) = 0;
    virtual void kiteui_setDelegate(UIEditBoxImplMac* delegate) = 0;
};

// The single-line and password controls' maximum length, in UTF-16 units
// as native strings count; a negative maximum is no limit.
class KiteUITextFieldFormatter : public appkit::Formatter {
public:
    int maximumLength() const { return _maximumLength; }
    void setMaximumLength(int maximumLength) { _maximumLength = maximumLength; }

    std::optional<std::u16string> stringForObjectValue(const std::u16string& value) const override { return value; }
    bool getObjectValue(std::u16string& value, const std::u16string& text, std::string* error) const override;
    bool isPartialStringValid(const std::u16string& partialString, const std::u16string& originalString,
                              std::string* error) const override;

private:
    int _maximumLength = INT_MAX;
};

// Draws and edits one line of text in a rectangle of the text's height,
// centred vertically in the rectangle the plain cell would use.
template <typename Cell>
class VerticallyCenteredCell : public Cell {
public:
    appkit::Rect drawingRectForBounds(const appkit::Rect& bounds) const override
    {
        appkit::Rect rect = Cell::drawingRectForBounds(bounds);
        if (!mIsEditingOrSelecting) {
            const double needed = this->cellSizeForBounds(rect).height;
            const double spare = rect.size.height - needed;
            if (spare > 0) {
                rect.size.height -= spare;
                rect.origin.y += spare / 2;
            }
        }
        return rect;
    }
    void editWithFrame(const appkit::Rect& frame) override
    {
        const appkit::Rect rect = drawingRectForBounds(frame);
        mIsEditingOrSelecting = true;
        Cell::editWithFrame(rect);
        mIsEditingOrSelecting = false;
    }
    void selectWithFrame(const appkit::Rect& frame) override
    {
        const appkit::Rect rect = drawingRectForBounds(frame);
        mIsEditingOrSelecting = true;
        Cell::selectWithFrame(rect);
        mIsEditingOrSelecting = false;
    }

private:
    bool mIsEditingOrSelecting = false;
};

using RSVerticallyCenteredTextFieldCell = VerticallyCenteredCell<appkit::TextFieldCell>;
using RSVerticallyCenteredSecureTextFieldCell = VerticallyCenteredCell<appkit::SecureTextFieldCell>;

// The multi-line control (input mode 0). Its placeholder is kept, never
// drawn: the edit box's placeholder label shows it while the control is
// closed.
class KiteUIMultilineTextField : public appkit::TextView, public KiteUITextInput {
public:
    explicit KiteUIMultilineTextField(const appkit::Rect& frame) : appkit::TextView(frame) {}

    appkit::TextEditingView& view() override { return *this; }
    std::string kiteui_text() const override { return string(); }
    void kiteui_setText(const std::string& text) override { setString(text); }
    std::optional<std::string> kiteui_placeholder() const override { return placeHolder; }
    void kiteui_setPlaceholder(const std::string& placeholder) override { placeHolder = placeholder; }
    std::optional<appkit::Color> kiteui_placeholderColor() const override { return std::nullopt; }
    std::optional<appkit::Font> kiteui_placeholderFont() override { return std::nullopt; }
    int kiteui_maxLength() const override { return 0; }
    void kiteui_setMaxLength(int) override {}
    void kiteui_setDelegate(UIEditBoxImplMac* delegate) override;

    std::optional<std::string> placeHolder;
};

// What the single-line and password controls share: a formatter for the
// maximum length and tail truncation.
class KiteUIFieldTextInput : public KiteUITextInput {
public:
    explicit KiteUIFieldTextInput(appkit::TextField& field);

    appkit::TextEditingView& view() override { return _field; }
    std::string kiteui_text() const override { return _field.stringValue(); }
    void kiteui_setText(const std::string& text) override { _field.setStringValue(text); }
    std::optional<std::string> kiteui_placeholder() const override { return _field.placeholderString(); }
    void kiteui_setPlaceholder(const std::string&) override {}
    std::optional<appkit::Color> kiteui_placeholderColor() const override { return appkit::Color::white(); }
    std::optional<appkit::Font> kiteui_placeholderFont() override;
    int kiteui_maxLength() const override;
    void kiteui_setMaxLength(int maxLength) override;
    void kiteui_setDelegate(UIEditBoxImplMac* delegate) override;

private:
    appkit::TextField& _field;
};

class KiteUISingleLineTextField : public appkit::TextField, public KiteUIFieldTextInput {
public:
    explicit KiteUISingleLineTextField(const appkit::Rect& frame);
};

class KiteUIPasswordTextField : public appkit::SecureTextField, public KiteUIFieldTextInput {
public:
    explicit KiteUIPasswordTextField(const appkit::Rect& frame);
};

} // namespace kite::ui
