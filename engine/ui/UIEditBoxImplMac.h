#pragma once

#include "appkit/Geometry.h"
#include "appkit/TextEditing.h"
#include "ui/EditBoxDelegate.h"
#include "ui/EditBoxTypes.h"

#include <memory>
#include <optional>
#include <string>

namespace appkit {
struct Color;
class Font;
class Window;
} // namespace appkit

namespace kite {
enum class TextHAlignment : int32_t;
}

namespace kite::ui {

class EditBoxImplMac;
class KiteUITextInput;

// Owns the native control of one edit box, places, opens and closes it,
// replaces it when the input mode or flag asks for another kind, and turns
// its notifications into the engine side's.
class UIEditBoxImplMac : public appkit::TextFieldDelegate, public appkit::TextViewDelegate {
public:
    // Starts with the multi-line control.
    UIEditBoxImplMac(const appkit::Rect& frameRect, EditBoxImplMac* editBox);
    ~UIEditBoxImplMac() override;

    UIEditBoxImplMac(const UIEditBoxImplMac&) = delete;
    UIEditBoxImplMac& operator=(const UIEditBoxImplMac&) = delete;

    void createSingleLineTextField();
    void createMultiLineTextField();
    void createPasswordTextField();
    // Carries the settings of the current control over to the new one and
    // makes it current; null only removes the current one.
    void setTextInput(std::unique_ptr<KiteUITextInput> textInput);
    KiteUITextInput* textInput() const { return _textInput.get(); }

    void updateFrame(const appkit::Rect& rect);
    void openKeyboard();
    void closeKeyboard();
    std::string getText() const;
    std::string getDefaultFontName() const;

    void setInputMode(EditBoxInputMode mode);
    void setInputFlag(EditBoxInputFlag flag);
    void setReturnType(EditBoxKeyboardReturnType returnType);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setPlaceHolder(const char* text);
    void setText(const std::string& text);
    void setFont(const std::optional<appkit::Font>& font);
    void setTextColor(const appkit::Color& color);
    void setPlaceholderFont(const appkit::Font& font);
    void setPlaceholderFontColor(const appkit::Color& color);
    void setMaxLength(int maxLength);
    // Kept for every control that replaces this one (a change of input mode).
    void setTabEndsEditing(bool ends);
    void setVisible(bool visible);

    bool isEditState() const { return _editState; }
    EditBoxImplMac* editBox() const { return _editBox; }
    const appkit::Rect& frameRect() const { return _frameRect; }
    int dataInputMode() const { return _dataInputMode; }
    int keyboardReturnType() const { return _keyboardReturnType; }
    // The engine window's native window; null without one.
    appkit::Window* window() const;

    static EditBoxDelegate::EditBoxEndAction getEndAction(const appkit::Notification& notification);

    void controlTextDidBeginEditing(const appkit::Notification& notification) override;
    void controlTextDidChange(const appkit::Notification& notification) override;
    void controlTextDidEndEditing(const appkit::Notification& notification) override;
    bool textShouldBeginEditing(appkit::TextView& textView) override;
    void textDidChange(const appkit::Notification& notification) override;
    void textDidEndEditing(const appkit::Notification& notification) override;
    bool textViewShouldChangeTextInRange(appkit::TextView& textView, appkit::TextRange range,
                                         const std::u16string& replacement) override;

private:
    bool _editState = false;
    std::unique_ptr<KiteUITextInput> _textInput;
    EditBoxImplMac* _editBox;
    int _dataInputMode = 5;
    int _keyboardReturnType = 0;
    bool _tabEndsEditing = false;
    appkit::Rect _frameRect;
};

} // namespace kite::ui
