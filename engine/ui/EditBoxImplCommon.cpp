/*
 * Keeps the platform-independent half of an edit box: the settings, the text and two labels that
 * stand in for the native control while nobody types. A setter stores its value, hands it to the
 * native side through a setNative hook and updates the labels where they are concerned.
 * openKeyboard swaps the labels for the native control; the notify methods carry the user's typing
 * back into _text and out to the delegate and the script handler, and the last of them ends in
 * finishEditing, which swaps back. _editingMode and _text together decide which label is visible.
 */
#include "ui/EditBoxImplCommon.h"

#include "2d/Label.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"
#include "ui/EditBox.h"
#include "ui/WidgetUtils.h"

namespace kite::ui {

namespace {

constexpr int kLabelZOrder = 9999;
// Taken off the width at both the left and the right; in multi-line mode it also lowers the text
// from the top edge.
constexpr float kLabelInset = 5.0f;
constexpr const char* kBullet = "\xE2\x97\x8F"; // U+25CF

// One bullet per character, so that the mask tells no more about the
// password than its length in characters.
std::string maskOf(const std::string& text)
{
    std::u32string characters;
    // Text that is not valid UTF-8 falls back to one bullet per byte. A valid two-byte "é" gives
    // one bullet.
    const size_t count = StringUtils::UTF8ToUTF32(text, characters) ? characters.size() : text.size();
    std::string mask;
    // The bullet takes three bytes in UTF-8.
    mask.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        mask += kBullet;
    }
    return mask;
}

int defaultFontSize(const Size& size)
{
    // Two thirds of the height, cut to a whole number: a height of 40 gives 26. A height under 1.5
    // gives 0, which setFont does not pass to the label.
    return static_cast<int>(size.height * 2.0f / 3.0f);
}

} // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : _editBox(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

bool EditBoxImplCommon::initWithSize(const Size& size)
{
    // The order matters: createLabels sets the fonts, which also reach the native control, and
    // setContentSize lays out labels that must exist by then.
    createNativeControl(Rect(0, 0, size.width, size.height));
    createLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplCommon::createLabels(const Size& size)
{
    const std::string font = getNativeDefaultFontName();

    _label = Label::create();
    // Anchored at the top left, so the positions set in layoutLabels are those of the label's
    // upper left corner.
    _label->setAnchorPoint(Vec2(0, 1));
    _label->setOverflow(Label::Overflow::CLAMP);
    // The text starts out empty, so the placeholder is the one left visible.
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    _placeholderLabel = Label::create();
    _placeholderLabel->setAnchorPoint(Vec2(0, 1));
    _placeholderLabel->setTextColor(Color4B(166, 166, 166, 255));
    _placeholderLabel->enableWrap(false);
    _editBox->addChild(_placeholderLabel, kLabelZOrder);

    setFont(font.c_str(), defaultFontSize(size));
    setPlaceholderFont(font.c_str(), defaultFontSize(size));
}

// Expects a size already narrowed by the insets, as labelBox and setContentSize compute it. The
// horizontal alignments are read back first because setAlignment takes both axes at once.
void EditBoxImplCommon::layoutLabels(const Size& size)
{
    _label->setDimensions(size.width, size.height);
    const TextHAlignment hLabel = _label->getHorizontalAlignment();
    const TextHAlignment hPlaceholder = _placeholderLabel->getHorizontalAlignment();
    if (_inputMode == EditBoxInputMode::ANY) {
        _label->setPosition(Vec2(kLabelInset, size.height - kLabelInset));
        _label->setAlignment(hLabel, TextVAlignment::TOP);
        _label->enableWrap(true);
        _placeholderLabel->setPosition(Vec2(kLabelInset, size.height - kLabelInset));
        _placeholderLabel->setAlignment(hPlaceholder, TextVAlignment::TOP);
    } else {
        _label->enableWrap(false);
        _label->setPosition(Vec2(kLabelInset, size.height));
        _label->setAlignment(hLabel, TextVAlignment::CENTER);
        const float placeholderHeight = _placeholderLabel->getContentSize().height;
        // The placeholder is given no dimensions, so it is centred by its own height: 20 high in a
        // box of 40, its top goes to 30 and it spans 10 to 30.
        _placeholderLabel->setPosition(Vec2(kLabelInset, (size.height + placeholderHeight) / 2));
        _placeholderLabel->setAlignment(hPlaceholder, TextVAlignment::CENTER);
    }
}

Size EditBoxImplCommon::labelBox() const
{
    const Size& size = _editBox->getContentSize();
    return Size(size.width - 2 * kLabelInset, size.height);
}

void EditBoxImplCommon::setContentSize(const Size& size)
{
    _contentSize = Size(size.width - 2 * kLabelInset, size.height);
    layoutLabels(_contentSize);
}

void EditBoxImplCommon::setInputMode(EditBoxInputMode inputMode)
{
    _inputMode = inputMode;
    setNativeInputMode(inputMode);
    layoutLabels(labelBox());
}

void EditBoxImplCommon::setInputFlag(EditBoxInputFlag inputFlag)
{
    // Worked out before _inputFlag is overwritten, since it needs the old value.
    const bool leavesPassword = _inputFlag == EditBoxInputFlag::PASSWORD && inputFlag != EditBoxInputFlag::PASSWORD;
    _inputFlag = inputFlag;
    if (leavesPassword && !_text.empty()) {
        // A password never shows in a plain control or an unmasked label.
        _text.clear();
        setNativeText("");
    }
    // Comes after the text is cleared, so the native control is still in password mode while it
    // holds the password.
    setNativeInputFlag(inputFlag);
    refreshLabels();
}

void EditBoxImplCommon::setMaxLength(int maxLength)
{
    _maxLength = maxLength;
    setNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setTabEndsEditing(bool ends)
{
    _tabEndsEditing = ends;
    setNativeTabEndsEditing(ends);
}

void EditBoxImplCommon::setReturnType(EditBoxKeyboardReturnType returnType)
{
    _returnType = returnType;
    setNativeReturnType(returnType);
}

void EditBoxImplCommon::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _alignment = alignment;
    setNativeTextHorizontalAlignment(alignment);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _placeholderLabel->setAlignment(alignment, _placeholderLabel->getVerticalAlignment());
}

void EditBoxImplCommon::setFont(const char* fontName, int fontSize)
{
    if (!fontName) {
        return;
    }
    _fontName = fontName;
    _fontSize = fontSize;
    // The native control lies outside the scene's transform, so its font is scaled here: size 20
    // at a scale of 1.5 becomes 30. The label keeps the plain size. The scale is read at this
    // call, not followed later.
    const float scale = _label->getNodeToWorldAffineTransform().a;
    setNativeFont(fontName, static_cast<int>(static_cast<float>(fontSize) * scale));
    // An empty name or a size of zero or less is stored and handed to the native side, but the
    // label keeps the font it had.
    if (!_fontName.empty()) {
        _label->setSystemFontName(_fontName);
    }
    if (fontSize > 0) {
        _label->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize)
{
    if (!fontName) {
        return;
    }
    _placeholderFontName = fontName;
    _placeholderFontSize = fontSize;
    const float scale = _placeholderLabel->getNodeToWorldAffineTransform().a;
    setNativePlaceholderFont(fontName, static_cast<int>(static_cast<float>(fontSize) * scale));
    if (!_placeholderFontName.empty()) {
        _placeholderLabel->setSystemFontName(_placeholderFontName);
    }
    if (fontSize > 0) {
        _placeholderLabel->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplCommon::setFontColor(const Color4B& color)
{
    _textColor = color;
    setNativeFontColor(color);
    _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color)
{
    _placeholderColor = color;
    setNativePlaceholderFontColor(color);
    _placeholderLabel->setTextColor(color);
}

void EditBoxImplCommon::setLabelText(const std::string& text)
{
    _label->setString(_inputFlag == EditBoxInputFlag::PASSWORD ? maskOf(text) : text);
    const Size box = labelBox();
    const Size& shown = _label->getContentSize();
    // Text that outgrows the box gets fixed dimensions, so that the label's CLAMP overflow cuts
    // it: 300 wide in a box of 190 is held to 190.
    if (shown.width > box.width || shown.height > box.height) {
        _label->setDimensions(box.width, box.height);
    }
}

void EditBoxImplCommon::refreshLabels()
{
    setLabelText(_text);
    _label->setAlignment(_alignment, _label->getVerticalAlignment());
    _placeholderLabel->setAlignment(_alignment, _placeholderLabel->getVerticalAlignment());
    // The native control shows the text during editing, so both labels stay hidden. Otherwise
    // exactly one shows, chosen by whether _text is empty.
    if (_editingMode) {
        _label->setVisible(false);
        _placeholderLabel->setVisible(false);
        return;
    }
    _label->setVisible(!_text.empty());
    _placeholderLabel->setVisible(_text.empty());
}

void EditBoxImplCommon::setText(const char* text)
{
    if (!text) {
        return;
    }
    // Copied first: the text may be this implementation's own.
    const std::string value = text;
    setNativeText(value.c_str());
    _text = value;
    refreshLabels();
}

void EditBoxImplCommon::setPlaceHolder(const char* placeHolder)
{
    if (!placeHolder) {
        return;
    }
    _placeHolder = placeHolder;
    setNativePlaceHolder(_placeHolder.c_str());
    _placeholderLabel->setString(_placeHolder);
}

void EditBoxImplCommon::setVisible(bool visible)
{
    // Showing the box restores the labels alone; the native control waits for openKeyboard.
    if (visible) {
        refreshLabels();
        return;
    }
    setNativeVisible(false);
    _label->setVisible(false);
    _placeholderLabel->setVisible(false);
}

void EditBoxImplCommon::onEnter()
{
    if (const char* text = getText()) {
        setLabelText(text);
    }
}

void EditBoxImplCommon::draw(Renderer*, const Mat4&, uint32_t flags)
{
    // With no flags set the native control keeps its last frame, which is in screen coordinates.
    if (flags) {
        updateNativeFrame(WidgetUtils::convertBoundingBoxToScreen(_editBox));
    }
}

void EditBoxImplCommon::openKeyboard()
{
    _editBox->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
    _label->setVisible(false);
    _placeholderLabel->setVisible(false);
    // Set before the native calls, so that a refreshLabels during them keeps the labels hidden.
    _editingMode = true;
    setNativeVisible(true);
    nativeOpenKeyboard();
}

void EditBoxImplCommon::closeKeyboard()
{
    // The labels and the normal look are not restored here but in finishEditing.
    nativeCloseKeyboard();
    _editingMode = false;
}

// The argument is ignored: the labels are drawn from _text, which notifyEditingEnded has stored by
// then. Editing mode must be off before refreshLabels, or both labels would stay hidden.
void EditBoxImplCommon::finishEditing(const std::string&)
{
    _editBox->setBrightStyle(Widget::BrightStyle::NORMAL);
    _editingMode = false;
    setNativeVisible(false);
    refreshLabels();
}

void EditBoxImplCommon::sendScriptEvent(const char* eventName)
{
    const int handler = _editBox->getScriptEditBoxHandler();
    // A handler of 0 means none is registered, and the engine is then not even looked up.
    ScriptEngine* engine = handler != 0 ? ScriptEngineManager::installedEngine() : nullptr;
    if (!engine) {
        return;
    }
    // Lives on the stack, so the data is valid only until dispatchEvent returns.
    EditBoxScriptData data{handler, eventName, _editBox};
    ScriptEvent event{kScriptEventCommon, &data};
    engine->dispatchEvent(&event);
}

void EditBoxImplCommon::notifyEditingBegan()
{
    // Kept alive through the calls, which may remove the box.
    EditBox* editBox = _editBox;
    editBox->retain();
    if (EditBoxDelegate* delegate = editBox->getDelegate()) {
        delegate->editBoxEditingDidBegin(editBox);
    }
    sendScriptEvent("began");
    // Must stay last. It may destroy the box, and with it this implementation, which the box owns;
    // hence also the local pointer.
    editBox->release();
}

// Leaves the labels alone: they are hidden while the user types, and finishEditing brings them up
// to date.
void EditBoxImplCommon::notifyTextChanged(const std::string& text)
{
    EditBox* editBox = _editBox;
    editBox->retain();
    // Copied first: the text may be this implementation's own.
    _text = std::string(text);
    if (EditBoxDelegate* delegate = editBox->getDelegate()) {
        delegate->editBoxTextChanged(editBox, _text);
    }
    sendScriptEvent("changed");
    editBox->release();
}

void EditBoxImplCommon::notifyEditingEnded(const std::string& text, EditBoxDelegate::EditBoxEndAction action)
{
    EditBox* editBox = _editBox;
    editBox->retain();
    _text = std::string(text);
    if (EditBoxDelegate* delegate = editBox->getDelegate()) {
        delegate->editBoxEditingDidEndWithAction(editBox, action);
    }
    // Asked for again, because the call before may have cleared or replaced the delegate.
    if (EditBoxDelegate* delegate = editBox->getDelegate()) {
        delegate->editBoxReturn(editBox);
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    // Runs after the listeners, so text they set is what the labels show: if one clears the box
    // after "abc" was typed, the placeholder appears. It must also precede the release, which may
    // destroy this object.
    finishEditing(_text);
    editBox->release();
}

} // namespace kite::ui
