/*
 * Manages the one native text control behind an edit box: a single-line, multi-line or password
 * control, swapped when the input mode or flag calls for another kind. A swap runs through
 * setTextInput(), which copies settings from the old control, silences and removes it, then
 * installs the new one with this object as its delegate. The control enters the window in
 * openKeyboard() and leaves it in closeKeyboard(). Its notifications come back through the
 * delegate methods, which track the editing state and forward text and end action to the
 * engine-side edit box.
 */
#include "ui/UIEditBoxImplMac.h"

#include "2d/Label.h"
#include "appkit/NativeWindow.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "ui/EditBoxImplMac.h"
#include "ui/EditBoxTextInputs.h"

namespace kite::ui {

namespace {

constexpr int kPasswordFlag = static_cast<int>(EditBoxInputFlag::PASSWORD);

// The native alignments in the engine's order: left, centre, right.
constexpr appkit::TextAlignment kAlignments[] = {appkit::TextAlignment::Left, appkit::TextAlignment::Center,
                                                 appkit::TextAlignment::Right};

// The native movement of an end of editing and what the delegate hears.
struct MovementAction {
    appkit::TextMovement movement;
    EditBoxDelegate::EditBoxEndAction action;
};
constexpr MovementAction kEndActions[] = {
    {appkit::TextMovement::Return, EditBoxDelegate::EditBoxEndAction::RETURN},
    {appkit::TextMovement::Tab, EditBoxDelegate::EditBoxEndAction::TAB_TO_NEXT},
    {appkit::TextMovement::Backtab, EditBoxDelegate::EditBoxEndAction::TAB_TO_PREVIOUS},
    {appkit::TextMovement::Cancel, EditBoxDelegate::EditBoxEndAction::CANCEL},
};

// Tells the control kinds apart by the class of their native view; a null input is neither a text
// view nor a text field.
bool isTextView(KiteUITextInput* input)
{
    return input && dynamic_cast<appkit::TextView*>(&input->view()) != nullptr;
}

bool isTextField(KiteUITextInput* input)
{
    return input && dynamic_cast<appkit::TextField*>(&input->view()) != nullptr;
}

} // namespace

UIEditBoxImplMac::UIEditBoxImplMac(const appkit::Rect& frameRect, EditBoxImplMac* editBox)
    : _editBox(editBox), _frameRect(frameRect)
{
    createMultiLineTextField();
}

// Detaches the delegate before the members go, so the control cannot call back into an object
// being destroyed.
UIEditBoxImplMac::~UIEditBoxImplMac()
{
    setTextInput(nullptr);
}

void UIEditBoxImplMac::createSingleLineTextField()
{
    setTextInput(std::make_unique<KiteUISingleLineTextField>(_frameRect));
}

void UIEditBoxImplMac::createMultiLineTextField()
{
    auto textView = std::make_unique<KiteUIMultilineTextField>(_frameRect);
    // Keeps the view at the height of its frame instead of growing with the text.
    textView->setVerticallyResizable(false);
    setTextInput(std::move(textView));
}

void UIEditBoxImplMac::createPasswordTextField()
{
    setTextInput(std::make_unique<KiteUIPasswordTextField>(_frameRect));
}

void UIEditBoxImplMac::setTextInput(std::unique_ptr<KiteUITextInput> textInput)
{
    if (textInput && textInput == _textInput) {
        return;
    }
    // Skipped for the first control, made in the constructor, and on removal: there is nothing to
    // copy from or nothing to copy to.
    if (textInput && _textInput) {
        KiteUITextInput& old = *_textInput;
        textInput->kiteui_setTextColor(old.kiteui_textColor().value_or(appkit::Color::white()));
        // A password goes to no control that would show it.
        const bool revealsPassword =
            dynamic_cast<KiteUIPasswordTextField*>(&old) && !dynamic_cast<KiteUIPasswordTextField*>(textInput.get());
        // Turning the password flag off therefore leaves an empty field, while one password
        // control replacing another keeps the text.
        textInput->kiteui_setText(revealsPassword ? std::string() : old.kiteui_text());
        textInput->kiteui_setPlaceholder(old.kiteui_placeholder().value_or(std::string()));
        textInput->kiteui_setFont(old.kiteui_font().value_or(appkit::Font::systemFont(_frameRect.size.height * 1.5)));
        // The limit comes from the edit box, not from the old control; without an edit box it is
        // -1, which textViewShouldChangeTextInRange() takes as no limit.
        textInput->kiteui_setMaxLength(_editBox ? _editBox->getMaxLength() : -1);
        textInput->kiteui_setTextHorizontalAlignment(old.kiteui_alignment());
    }
    if (_textInput) {
        // Silenced first: leaving the window ends its editing, which this
        // replacement is not.
        _textInput->kiteui_setDelegate(nullptr);
        _textInput->view().removeFromSuperview();
    }
    // Destroys the old control, so its settings must have been copied and its view detached by
    // now.
    _textInput = std::move(textInput);
    if (!_textInput) {
        return;
    }
    appkit::TextEditingView& view = _textInput->view();
    view.setTextColor(_textInput->kiteui_textColor());
    view.setBackgroundColor(appkit::Color::clear());
    if (auto* field = dynamic_cast<appkit::TextField*>(&view)) {
        field->setBordered(false);
    }
    view.setHidden(false);
    view.setWantsLayer(true);
    view.setTabEndsEditing(_tabEndsEditing);
    // Set once the view is configured. The new view is not in the window yet; openKeyboard() adds
    // it.
    _textInput->kiteui_setDelegate(this);
    setInputFlag(static_cast<EditBoxInputFlag>(_dataInputMode));
    setReturnType(static_cast<EditBoxKeyboardReturnType>(_keyboardReturnType));
}

void UIEditBoxImplMac::updateFrame(const appkit::Rect& rect)
{
    if (_textInput) {
        _textInput->view().setFrame(rect);
    }
}

// Looked up on every call rather than stored, as the director or its view may be absent.
appkit::Window* UIEditBoxImplMac::window() const
{
    Director* director = Director::getInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    return view ? static_cast<appkit::Window*>(view->getCocoaWindow()) : nullptr;
}

void UIEditBoxImplMac::openKeyboard()
{
    appkit::Window* nativeWindow = window();
    if (!nativeWindow || !_textInput) {
        return;
    }
    appkit::TextEditingView& view = _textInput->view();
    // The view has to be in the window before it can take the keyboard focus, so it is added
    // first.
    nativeWindow->contentView()->addSubview(&view);
    if (isTextView(_textInput.get())) {
        nativeWindow->makeFirstResponder(&view);
    } else {
        view.becomeFirstResponder();
    }
    if (_editBox) {
        _editBox->refreshNativeFrameSoon(Vec2(10, 20));
    }
}

void UIEditBoxImplMac::closeKeyboard()
{
    if (!_textInput) {
        return;
    }
    // A text field gives up the focus itself before it is removed; a text view is just taken out.
    // The delegate stays attached, unlike in setTextInput(), so the end of editing can still be
    // reported.
    if (!isTextView(_textInput.get())) {
        _textInput->view().resignFirstResponder();
    }
    _textInput->view().removeFromSuperview();
}

std::string UIEditBoxImplMac::getText() const
{
    return _textInput ? _textInput->kiteui_text() : std::string();
}

std::string UIEditBoxImplMac::getDefaultFontName() const
{
    const std::optional<appkit::Font> font = _textInput ? _textInput->kiteui_font() : std::nullopt;
    return font ? font->fontName() : std::string();
}

void UIEditBoxImplMac::setInputMode(EditBoxInputMode mode)
{
    // Only ANY asks for the multi-line control; the other modes share the single-line one. A
    // control of the right kind is kept, along with its text.
    if (mode == EditBoxInputMode::ANY) {
        if (!isTextView(_textInput.get())) {
            createMultiLineTextField();
        }
        return;
    }
    // A password control stays one whatever the mode.
    if (_dataInputMode != kPasswordFlag && !isTextField(_textInput.get())) {
        createSingleLineTextField();
    }
}

void UIEditBoxImplMac::setInputFlag(EditBoxInputFlag flag)
{
    const int value = static_cast<int>(flag);
    // _dataInputMode holds the input flag, despite its name. This test also ends the recursion:
    // creating a control calls setTextInput(), which passes the stored flag back here.
    if (value == _dataInputMode) {
        return;
    }
    const int previous = _dataInputMode;
    // Set first: the new control asks for it as it is installed.
    _dataInputMode = value;
    // Only crossing the password boundary replaces the control; a change between two other flags
    // is just stored. Leaving the password flag gives a single-line control, and setInputMode()
    // with ANY brings back the multi-line one.
    if (value != kPasswordFlag && previous == kPasswordFlag) {
        createSingleLineTextField();
    } else if (value == kPasswordFlag && previous != kPasswordFlag) {
        createPasswordTextField();
    }
}

void UIEditBoxImplMac::setReturnType(EditBoxKeyboardReturnType returnType)
{
    // Kept: nothing on this platform uses it.
    _keyboardReturnType = static_cast<int>(returnType);
}

void UIEditBoxImplMac::setTextHorizontalAlignment(TextHAlignment alignment)
{
    const auto index = static_cast<size_t>(alignment);
    // The value is used as an index, so one outside the table is ignored; a negative one becomes
    // huge in the cast and fails the same test. Value 1 picks the centre.
    if (_textInput && index < std::size(kAlignments)) {
        _textInput->kiteui_setTextHorizontalAlignment(kAlignments[index]);
    }
}

void UIEditBoxImplMac::setPlaceHolder(const char* text)
{
    if (_textInput && text) {
        _textInput->kiteui_setPlaceholder(text);
    }
}

void UIEditBoxImplMac::setText(const std::string& text)
{
    if (_textInput) {
        _textInput->kiteui_setText(text);
    }
}

void UIEditBoxImplMac::setFont(const std::optional<appkit::Font>& font)
{
    // No font means no change, so the control keeps the one it has.
    if (_textInput && font) {
        _textInput->kiteui_setFont(font);
    }
}

void UIEditBoxImplMac::setTextColor(const appkit::Color& color)
{
    if (_textInput) {
        _textInput->kiteui_setTextColor(color);
    }
}

void UIEditBoxImplMac::setPlaceholderFont(const appkit::Font& font)
{
    if (_textInput) {
        _textInput->kiteui_setPlaceholderFont(font);
    }
}

void UIEditBoxImplMac::setPlaceholderFontColor(const appkit::Color& color)
{
    if (_textInput) {
        _textInput->kiteui_setPlaceholderColor(color);
    }
}

// Reaches the current control only; a later replacement reads its limit from the edit box, which
// must therefore hold the same value.
void UIEditBoxImplMac::setMaxLength(int maxLength)
{
    if (_textInput) {
        _textInput->kiteui_setMaxLength(maxLength);
    }
}

void UIEditBoxImplMac::setTabEndsEditing(bool ends)
{
    _tabEndsEditing = ends;
    if (_textInput) {
        _textInput->view().setTabEndsEditing(ends);
    }
}

void UIEditBoxImplMac::setVisible(bool visible)
{
    if (_textInput) {
        _textInput->view().setHidden(!visible);
    }
}

// Translates the movement stored in the notification through kEndActions. A notification without
// one, or with a movement not in the table, gives UNKNOWN.
EditBoxDelegate::EditBoxEndAction UIEditBoxImplMac::getEndAction(const appkit::Notification& notification)
{
    const auto found = notification.userInfo.find(appkit::kTextMovementKey);
    if (found != notification.userInfo.end()) {
        for (const MovementAction& entry : kEndActions) {
            if (static_cast<unsigned long>(entry.movement) == found->second) {
                return entry.action;
            }
        }
    }
    return EditBoxDelegate::EditBoxEndAction::UNKNOWN;
}

void UIEditBoxImplMac::controlTextDidBeginEditing(const appkit::Notification&)
{
    _editState = true;
    if (_editBox) {
        _editBox->notifyEditingBegan();
    }
}

void UIEditBoxImplMac::controlTextDidChange(const appkit::Notification&)
{
    if (_editBox) {
        _editBox->notifyTextChanged(getText());
    }
}

// Clears the state before notifying, so a listener that asks isEditState() already gets false. The
// text view's textDidEndEditing() ends here too.
void UIEditBoxImplMac::controlTextDidEndEditing(const appkit::Notification& notification)
{
    _editState = false;
    if (_editBox) {
        _editBox->notifyEditingEnded(getText(), getEndAction(notification));
    }
}

// The text view's counterpart of controlTextDidBeginEditing(): it reports the start and never
// refuses it.
bool UIEditBoxImplMac::textShouldBeginEditing(appkit::TextView&)
{
    _editState = true;
    if (_editBox) {
        _editBox->notifyEditingBegan();
    }
    return true;
}

void UIEditBoxImplMac::textDidChange(const appkit::Notification& notification)
{
    // The text is taken from the view that sent the notification; a sender of another class is
    // ignored.
    auto* textView = dynamic_cast<appkit::TextView*>(notification.object);
    if (_editBox && textView) {
        _editBox->notifyTextChanged(textView->string());
    }
}

void UIEditBoxImplMac::textDidEndEditing(const appkit::Notification& notification)
{
    controlTextDidEndEditing(notification);
}

// Enforces the length limit for the text view before a change is made. Lengths count UTF-16 units,
// so a character outside the basic plane, such as many emoji, uses two.
bool UIEditBoxImplMac::textViewShouldChangeTextInRange(appkit::TextView& textView, appkit::TextRange range,
                                                       const std::u16string& replacement)
{
    const int maximum = _editBox ? _editBox->getMaxLength() : -1;
    if (maximum < 0) {
        return true;
    }
    const size_t length = textView.text16().size();
    // A range past the end is refused; this also keeps the unsigned subtraction below from
    // wrapping round.
    if (length < range.location + range.length) {
        return false;
    }
    // With a limit of 10 and 9 units present, replacing 2 by 3 gives 9 - 2 + 3 = 10 and is
    // allowed; replacing 2 by 4 gives 11 and is refused whole, not cut to fit.
    return length - range.length + replacement.size() <= static_cast<size_t>(maximum);
}

} // namespace kite::ui
