#pragma once

#include "ui/EditBoxImplCommon.h"

#include <memory>
#include <optional>

namespace appkit {
class Font;
}

namespace kite::ui {

class UIEditBoxImplMac;

// The edit box's native side on the desktop: a text control of our AppKit
// layer laid over the engine's window while the user types.
class EditBoxImplMac : public EditBoxImplCommon {
public:
    static EditBoxImplMac* create(EditBox* editBox) { return new EditBoxImplMac(editBox); }

    explicit EditBoxImplMac(EditBox* editBox);
    ~EditBoxImplMac() override;

    bool isEditing() override;

    void createNativeControl(const Rect& frame) override;
    void setNativeFont(const char* fontName, int fontSize) override;
    void setNativeFontColor(const Color4B& color) override;
    void setNativePlaceholderFont(const char* fontName, int fontSize) override;
    void setNativePlaceholderFontColor(const Color4B& color) override;
    void setNativeInputMode(EditBoxInputMode inputMode) override;
    void setNativeInputFlag(EditBoxInputFlag inputFlag) override;
    void setNativeReturnType(EditBoxKeyboardReturnType returnType) override;
    void setNativeTextHorizontalAlignment(TextHAlignment alignment) override;
    void setNativeText(const char* text) override;
    void setNativePlaceHolder(const char* placeHolder) override;
    void setNativeVisible(bool visible) override;
    void updateNativeFrame(const Rect& rect) override;
    const char* getNativeDefaultFontName() override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;
    void setNativeMaxLength(int maxLength) override;
    void setNativeTabEndsEditing(bool ends) override;

    // The font of that name (a font file path names its family) at the size
    // in window points; -1 is two thirds of the control's height. Unknown
    // or empty names give the system font.
    appkit::Font makeFont(const char* fontName, int fontSize) const;

    // Moves the box by the offset and straight back, so that its transform
    // is dirty and the native frame follows at the next draw.
    void refreshNativeFrameSoon(const Vec2& offset);

    UIEditBoxImplMac* getSysEdit() const { return _sysEdit.get(); }

private:
    bool _inRetinaMode = false;
    std::unique_ptr<UIEditBoxImplMac> _sysEdit;
    std::string _defaultFontName;
};

} // namespace kite::ui
