#pragma once

#include "ui/EditBoxDelegate.h"
#include "ui/EditBoxImpl.h"

#include <string>

namespace kite {
class Label;
}

namespace kite::ui {

class EditBox;

// What a script engine gets for an edit box event ("began", "changed",
// "ended", "return"), as a common script event.
struct EditBoxScriptData {
    int handler = 0;
    const char* eventName = nullptr;
    EditBox* editBox = nullptr;
};

// The part of an edit box's implementation that needs no operating system:
// it keeps the settings, shows the text (masked for passwords) or the
// placeholder in two labels while the box is not being edited, and turns
// the native side's notifications into delegate calls. The native side
// derives from it and implements the setNative... operations.
class EditBoxImplCommon : public EditBoxImpl {
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBoxInputMode inputMode) override;
    void setInputFlag(EditBoxInputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setTabEndsEditing(bool ends) override;
    bool getTabEndsEditing() override { return _tabEndsEditing; }
    void setTextHorizontalAlignment(TextHAlignment alignment) override;
    void setReturnType(EditBoxKeyboardReturnType returnType) override;
    void setText(const char* text) override;
    const char* getText() override { return _text.c_str(); }
    void setPlaceHolder(const char* placeHolder) override;
    const char* getPlaceHolder() override { return _placeHolder.c_str(); }
    const char* getFontName() override { return _fontName.c_str(); }
    int getFontSize() override { return _fontSize; }
    const Color4B& getFontColor() override { return _textColor; }
    const char* getPlaceholderFontName() override { return _placeholderFontName.c_str(); }
    int getPlaceholderFontSize() override { return _placeholderFontSize; }
    const Color4B& getPlaceholderFontColor() override { return _placeholderColor; }
    EditBoxInputMode getInputMode() override { return _inputMode; }
    EditBoxInputFlag getInputFlag() override { return _inputFlag; }
    EditBoxKeyboardReturnType getReturnType() override { return _returnType; }
    TextHAlignment getTextHorizontalAlignment() override { return _alignment; }
    void adjustForKeyboard(float, float) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const Vec2&) override {}
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2&) override {}
    void updatePosition(float) override {}
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void refreshLabels() override;
    void finishEditing(const std::string& text) override;

    // From the native side, on the main thread.
    void notifyEditingBegan();
    void notifyTextChanged(const std::string& text);
    void notifyEditingEnded(const std::string& text, EditBoxDelegate::EditBoxEndAction action);

    EditBox* getEditBox() const { return _editBox; }
    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _placeholderLabel; }
    bool isEditingMode() const { return _editingMode; }

    // The native side.
    virtual void createNativeControl(const Rect& frame) = 0;
    virtual void setNativeFont(const char* fontName, int fontSize) = 0;
    virtual void setNativeFontColor(const Color4B& color) = 0;
    virtual void setNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void setNativeInputMode(EditBoxInputMode inputMode) = 0;
    virtual void setNativeInputFlag(EditBoxInputFlag inputFlag) = 0;
    virtual void setNativeReturnType(EditBoxKeyboardReturnType returnType) = 0;
    virtual void setNativeTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setNativeText(const char* text) = 0;
    virtual void setNativePlaceHolder(const char* placeHolder) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    // The box's rectangle in the window's frame, origin top left.
    virtual void updateNativeFrame(const Rect& rect) = 0;
    virtual const char* getNativeDefaultFontName() = 0;
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;
    virtual void setNativeMaxLength(int) {}
    virtual void setNativeTabEndsEditing(bool) {}

protected:
    void createLabels(const Size& size);
    void layoutLabels(const Size& size);
    void setLabelText(const std::string& text);
    // The box size less the 10 points of the labels' insets.
    Size labelBox() const;
    void sendScriptEvent(const char* eventName);

    EditBox* _editBox;
    Label* _label = nullptr;
    Label* _placeholderLabel = nullptr;
    EditBoxInputMode _inputMode = EditBoxInputMode::SINGLE_LINE;
    EditBoxInputFlag _inputFlag = EditBoxInputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    EditBoxKeyboardReturnType _returnType = EditBoxKeyboardReturnType::DEFAULT;
    TextHAlignment _alignment = TextHAlignment::LEFT;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4B _placeholderColor = Color4B(166, 166, 166, 255);
    int _maxLength = -1;
    bool _tabEndsEditing = false;
    Size _contentSize;
    bool _editingMode = false;
};

} // namespace kite::ui
