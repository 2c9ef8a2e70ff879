/*
 * Puts the platform's text entry behind one abstract interface, so that the edit box can drive it
 * without naming a platform. Settings go down through setters and come back through getters;
 * editing starts with openKeyboard and is wound up by finishEditing, which brings the engine-drawn
 * look back. The delegate pointer is the only state kept here. Call initWithSize before the rest:
 * the common implementation makes its labels there, and its other methods use them without a null
 * check.
 */
#pragma once

#include "base/Rect.h"
#include "base/Types.h"
#include "base/Vec2.h"
#include "platform/FontDefinition.h"
#include "ui/EditBoxTypes.h"

#include <cstdint>
#include <string>

namespace kite {
class Mat4;
class Renderer;
} // namespace kite

namespace kite::ui {

class EditBoxDelegate;

// What an edit box asks of the platform side that shows and edits its
// text: stored settings, the inactive labels and the native control.
class EditBoxImpl {
public:
    // The box holds its implementation through a unique_ptr to this base, so the destructor must
    // be virtual for the derived part to be destroyed too.
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(EditBoxInputMode inputMode) = 0;
    virtual void setInputFlag(EditBoxInputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setTabEndsEditing(bool ends) = 0;
    virtual bool getTabEndsEditing() = 0;
    virtual void setTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setReturnType(EditBoxKeyboardReturnType returnType) = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* placeHolder) = 0;
    virtual const char* getPlaceHolder() = 0;
    virtual const char* getFontName() = 0;
    virtual int getFontSize() = 0;
    virtual const Color4B& getFontColor() = 0;
    virtual const char* getPlaceholderFontName() = 0;
    virtual int getPlaceholderFontSize() = 0;
    virtual const Color4B& getPlaceholderFontColor() = 0;
    virtual EditBoxInputMode getInputMode() = 0;
    virtual EditBoxInputFlag getInputFlag() = 0;
    virtual EditBoxKeyboardReturnType getReturnType() = 0;
    virtual TextHAlignment getTextHorizontalAlignment() = 0;
    virtual void adjustForKeyboard(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) = 0;
    virtual void onEnter() = 0;
    // Needed after a change of text, input flag or editing state: it decides anew which of the two
    // labels shows, if either.
    virtual void refreshLabels() = 0;
    virtual void finishEditing(const std::string& text) = 0;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }

protected:
    // A plain pointer, neither retained nor deleted here.
    EditBoxDelegate* _delegate = nullptr;
};

} // namespace kite::ui
