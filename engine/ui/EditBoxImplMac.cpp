/*
 * Carries an edit box's settings, text and frame over to one native AppKit control, held in
 * _sysEdit. createNativeControl makes that control and has to run before the forwarding setters,
 * which use it directly; setNativeTabEndsEditing alone copes without it. On the way through,
 * engine values become native ones: byte colours turn into fractions, font sizes are scaled by the
 * view, and top-left rectangles are flipped to a bottom-left origin. The control stays hidden
 * until nativeOpenKeyboard shows it and starts the editing.
 */
#include "ui/EditBoxImplMac.h"

#include "appkit/Color.h"
#include "appkit/Font.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "ui/EditBox.h"
#include "ui/EditBoxTextInputs.h"
#include "ui/UIEditBoxImplMac.h"

#include <cmath>

namespace kite::ui {

namespace {

GLView* openGLView()
{
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

appkit::Color colorOf(const Color4B& color)
{
    // Channels go from 0..255 to 0..1, so 51 becomes 0.2 and 255 becomes 1.0.
    return appkit::Color::calibrated(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
}
} // namespace

EditBoxImplMac::EditBoxImplMac(EditBox* editBox) : EditBoxImplCommon(editBox) {}

// Defined here because the unique_ptr member needs the complete UIEditBoxImplMac to delete it, and
// the header only forward declares that class.
EditBoxImplMac::~EditBoxImplMac() = default;

bool EditBoxImplMac::isEditing()
{
    return _sysEdit && _sysEdit->isEditState();
}

void EditBoxImplMac::createNativeControl(const Rect& frame)
{
    GLView* view = openGLView();
    Director* director = Director::getInstance();
    const float scaleX = view ? view->getScaleX() : 1.0f;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    const float contentScale =
        director && director->getContentScaleFactor() > 0 ? director->getContentScaleFactor() : 1.0f;
    // With a frame 200 wide, a view scale of 1.5 and a content scale of 2, the control is 150
    // wide. The origin stays at zero because updateNativeFrame supplies the position.
    const double width = frame.size.width * scaleX / contentScale;
    const double height = frame.size.height * scaleY / contentScale;
    _sysEdit = std::make_unique<UIEditBoxImplMac>(appkit::Rect(0, 0, width, height), this);
    setNativeVisible(false);
}

appkit::Font EditBoxImplMac::makeFont(const char* fontName, int fontSize) const
{
    const std::string family = appkit::Font::familyOf(fontName ? fontName : "");
    double size = 0;
    if (fontSize == -1) {
        const double height = _sysEdit && _sysEdit->textInput() ? _sysEdit->textInput()->view().frame().size.height : 0;
        // The fraction is dropped: a control 40 high gives 26.67, hence size 26. With no control
        // yet, the height and the size are both 0.
        size = std::trunc(height * 2 / 3);
    } else {
        GLView* view = openGLView();
        const float scaleX = view ? view->getScaleX() : 1.0f;
        size = std::trunc(fontSize * scaleX / (_inRetinaMode ? 2.0 : 1.0));
    }
    if (!family.empty()) {
        if (std::optional<appkit::Font> font = appkit::Font::named(family, size)) {
            return *font;
        }
    }
    return appkit::Font::systemFont(size);
}

void EditBoxImplMac::setNativeFont(const char* fontName, int fontSize)
{
    _sysEdit->setFont(makeFont(fontName, fontSize));
}

void EditBoxImplMac::setNativePlaceholderFont(const char* fontName, int fontSize)
{
    _sysEdit->setPlaceholderFont(makeFont(fontName, fontSize));
}

void EditBoxImplMac::setNativeFontColor(const Color4B& color)
{
    _sysEdit->setTextColor(colorOf(color));
}

void EditBoxImplMac::setNativePlaceholderFontColor(const Color4B& color)
{
    _sysEdit->setPlaceholderFontColor(colorOf(color));
}

void EditBoxImplMac::setNativeInputMode(EditBoxInputMode inputMode)
{
    _sysEdit->setInputMode(inputMode);
    // The offset is only a detour: the position is restored before the call returns, so the box
    // does not stay 10 points away.
    refreshNativeFrameSoon(Vec2(10, 10));
}

void EditBoxImplMac::refreshNativeFrameSoon(const Vec2& offset)
{
    const Vec2 position = _editBox->getPosition();
    _editBox->setPosition(position + offset);
    _editBox->setPosition(position);
}

void EditBoxImplMac::setNativeInputFlag(EditBoxInputFlag inputFlag)
{
    _sysEdit->setInputFlag(inputFlag);
}

void EditBoxImplMac::setNativeReturnType(EditBoxKeyboardReturnType returnType)
{
    _sysEdit->setReturnType(returnType);
}

void EditBoxImplMac::setNativeTextHorizontalAlignment(TextHAlignment alignment)
{
    _sysEdit->setTextHorizontalAlignment(alignment);
}

void EditBoxImplMac::setNativeMaxLength(int maxLength)
{
    _sysEdit->setMaxLength(maxLength);
}

void EditBoxImplMac::setNativeTabEndsEditing(bool ends)
{
    // Before createNativeControl has run there is nothing to forward to, and the call does
    // nothing.
    if (_sysEdit) {
        _sysEdit->setTabEndsEditing(ends);
    }
}

void EditBoxImplMac::setNativeText(const char* text)
{
    _sysEdit->setText(text ? text : "");
}

void EditBoxImplMac::setNativePlaceHolder(const char* placeHolder)
{
    _sysEdit->setPlaceHolder(placeHolder);
}

void EditBoxImplMac::setNativeVisible(bool visible)
{
    _sysEdit->setVisible(visible);
}

void EditBoxImplMac::updateNativeFrame(const Rect& rect)
{
    GLView* view = openGLView();
    const double frameHeight = view ? view->getFrameSize().height : 0;
    // The native origin is the bottom left, so y is measured from the rectangle's lower edge: in a
    // view 600 high, a box 40 high at 100 from the top gets y = 460.
    const double y = frameHeight - rect.origin.y - rect.size.height;
    _sysEdit->updateFrame(appkit::Rect(rect.origin.x, y, rect.size.width, rect.size.height));
}

const char* EditBoxImplMac::getNativeDefaultFontName()
{
    // Kept in a member so that the returned pointer outlives this call; it holds until the next
    // call changes the string or this object is destroyed.
    _defaultFontName = _sysEdit->getDefaultFontName();
    return _defaultFontName.c_str();
}

void EditBoxImplMac::nativeOpenKeyboard()
{
    if (!_sysEdit->window()) {
        // Nowhere to type: the box goes back to showing its text rather
        // than waiting for an editor that never opens.
        finishEditing(_text);
        return;
    }
    _sysEdit->setVisible(true);
    _sysEdit->openKeyboard();
}

void EditBoxImplMac::nativeCloseKeyboard()
{
    _sysEdit->closeKeyboard();
}

} // namespace kite::ui
