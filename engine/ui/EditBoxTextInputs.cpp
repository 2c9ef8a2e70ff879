/*
 * Implements the parts of the edit box's interchangeable native controls that need more than a
 * one-line forward. The single-line and password controls work through KiteUIFieldTextInput, which
 * holds a reference to the field it is mixed into and keeps the maximum length in a formatter
 * installed on that field. The multi-line control only has its delegate set here.
 */
#include "ui/EditBoxTextInputs.h"

#include "ui/UIEditBoxImplMac.h"

namespace kite::ui {

namespace {

constexpr int kTruncateTail = 4;

} // namespace

std::optional<appkit::Color> KiteUITextInput::kiteui_textColor()
{
    return view().textColor();
}

bool KiteUITextFieldFormatter::getObjectValue(std::u16string& value, const std::u16string& text, std::string*) const
{
    value = text;
    return true;
}

bool KiteUITextFieldFormatter::isPartialStringValid(const std::u16string& partialString, const std::u16string&,
                                                    std::string*) const
{
    // Widened before the unsigned comparison: a negative maximum becomes a
    // length no string reaches.
    const auto maximum = static_cast<unsigned long long>(static_cast<long long>(_maximumLength));
    // A string of exactly the maximum length still passes: with a maximum of 5, five units are
    // accepted and six refused.
    return partialString.size() <= maximum;
}

void KiteUIMultilineTextField::kiteui_setDelegate(UIEditBoxImplMac* delegate)
{
    setDelegate(delegate);
}

KiteUIFieldTextInput::KiteUIFieldTextInput(appkit::TextField& field) : _field(field) {}

std::optional<appkit::Font> KiteUIFieldTextInput::kiteui_placeholderFont()
{
    return appkit::Font::systemFont(_field.frame().size.height * 1.5);
}

int KiteUIFieldTextInput::kiteui_maxLength() const
{
    // A field with no formatter, or with one of another type, reports INT_MAX, meaning no limit.
    const auto* formatter = dynamic_cast<const KiteUITextFieldFormatter*>(_field.formatter());
    return formatter ? formatter->maximumLength() : INT_MAX;
}

void KiteUIFieldTextInput::kiteui_setMaxLength(int maxLength)
{
    // Each call installs a fresh formatter and hands its ownership to the field, so a pointer to
    // the earlier one must not be kept.
    auto formatter = std::make_unique<KiteUITextFieldFormatter>();
    formatter->setMaximumLength(maxLength);
    _field.setFormatter(std::move(formatter));
}

void KiteUIFieldTextInput::kiteui_setDelegate(UIEditBoxImplMac* delegate)
{
    _field.setDelegate(delegate);
}

// The text field base is declared first and so is built first; the reference passed to
// KiteUIFieldTextInput therefore binds to a finished field.
KiteUISingleLineTextField::KiteUISingleLineTextField(const appkit::Rect& frame)
    : appkit::TextField(frame, std::make_unique<RSVerticallyCenteredTextFieldCell>()),
      KiteUIFieldTextInput(static_cast<appkit::TextField&>(*this))
{
    cell().setLineBreakMode(kTruncateTail);
}

KiteUIPasswordTextField::KiteUIPasswordTextField(const appkit::Rect& frame)
    : appkit::SecureTextField(frame, std::make_unique<RSVerticallyCenteredSecureTextFieldCell>()),
      KiteUIFieldTextInput(static_cast<appkit::TextField&>(*this))
{
    cell().setLineBreakMode(kTruncateTail);
}

} // namespace kite::ui
