/*
 * Draws a text field's background as one of three nine-slice looks and hands text, font and
 * keyboard settings to the implementation in _impl. The two initWith methods create that
 * implementation before they load images and set the size, because setContentSize passes the size
 * on to it. Per-look code works through stateOf, which presents one look's members under common
 * names. Loading an image or resizing the box sets dirty flags that adaptRenderers later acts on.
 * Geometry and visibility setters update the widget first and the implementation second, and
 * onEnter schedules a repeated updatePosition.
 */
#include "ui/EditBox.h"

#include "2d/SpriteFrame.h"
#include "base/AffineTransform.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/ObjectFactory.h"
#include "base/ScriptSupport.h"
#include "ui/EditBoxImplMac.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetUtils.h"

namespace kite::ui {

namespace {

// Built for its constructor's effect: it gives ObjectFactory the type name and the creator.
const ObjectFactory::TypeEntry editBoxType("EditBox", &EditBox::createInstance);

// Look indices understood by stateOf.
constexpr int kNormal = 0;
constexpr int kPressed = 1;
constexpr int kDisabled = 2;
constexpr int kRendererZOrder = -2;
constexpr int kRendererTag = -1;
// Gap kept between the box and the keyboard, in world units.
constexpr float kKeyboardMargin = 4.0f;
// In seconds, so the implementation's position is refreshed about ten times a second.
constexpr float kPositionUpdateInterval = 0.1f;

const std::string kEmpty;
// The colour getters return references, so their fallbacks must be objects that outlive the call;
// a temporary would dangle.
const Color4B kDefaultFontColor(255, 255, 255, 255);
const Color4B kDefaultPlaceholderColor(166, 166, 166, 255);

// The name and type a nine-slice sprite was made from.
Widget::TextureResType resourceTypeOf(const Scale9Sprite* sprite)
{
    return sprite->getResourceType() == 1 ? Widget::TextureResType::SPRITE_FRAME : Widget::TextureResType::FILE;
}

} // namespace

// A view of one look made of references: writing a field changes the box's own member. It holds no
// data itself and must not outlive the box.
struct EditBox::State {
    Scale9Sprite*& renderer;
    Rect& capInsets;
    Size& textureSize;
    bool& loaded;
    bool& adaptDirty;
    std::string& fileName;
    TextureResType& texType;
};

// The initialisers are matched to State's fields by position, so the two orders must be changed
// together. Any index other than pressed or disabled gives the normal look.
EditBox::State EditBox::stateOf(int index)
{
    switch (index) {
    case kPressed:
        return {_pressedRenderer,          _capInsetsPressed, _pressedTextureSize, _pressedTextureLoaded,
                _pressedTextureAdaptDirty, _pressedFileName,  _pressedTexType};
    case kDisabled:
        return {_disabledRenderer,          _capInsetsDisabled, _disabledTextureSize, _disabledTextureLoaded,
                _disabledTextureAdaptDirty, _disabledFileName,  _disabledTexType};
    default:
        return {_normalRenderer,          _capInsetsNormal, _normalTextureSize, _normalTextureLoaded,
                _normalTextureAdaptDirty, _normalFileName,  _normalTexType};
    }
}

EditBox::EditBox() = default;

EditBox::~EditBox()
{
    // The implementation was created with a pointer to this box, so it is destroyed first, while
    // the box's other members still exist.
    _impl.reset();
    unregisterScriptEditBoxHandler();
}

// Runs only init(), not the initWith methods that create _impl. The forwarding methods therefore
// test _impl: setters do nothing without it and getters return fixed defaults.
Ref* EditBox::createInstance()
{
    auto* box = new EditBox;
    if (!box->init()) {
        // Not yet autoreleased at this point, so a failed box is deleted directly.
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                         const std::string& disabledImage, TextureResType texType)
{
    auto* box = new EditBox;
    if (!box->initWithImages(size, normalImage, pressedImage, disabledImage, texType)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

// Leaves the pressed and disabled looks without images, so the show methods fall back to the
// normal one.
EditBox* EditBox::create(const Size& size, const std::string& normalImage, TextureResType texType)
{
    return create(size, normalImage, kEmpty, kEmpty, texType);
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite)
{
    auto* box = new EditBox;
    if (!box->initWithSprites(size, normalSprite, pressedSprite, disabledSprite)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool EditBox::initWithImages(const Size& size, const std::string& normalImage, const std::string& pressedImage,
                             const std::string& disabledImage, TextureResType texType)
{
    // Must succeed first, because loading images needs the look renderers.
    if (!Widget::init()) {
        return false;
    }
    _impl.reset(EditBoxImplMac::create(this));
    _impl->initWithSize(size);
    _impl->setInputMode(InputMode::ANY);
    listenForKeys();
    loadTextures(normalImage, pressedImage, disabledImage, texType);
    // Set after the images and with the implementation in place, so the requested size is the
    // final one and reaches both the widget and the implementation.
    setContentSize(size);
    setTouchEnabled(true);
    return true;
}

bool EditBox::initWithSprites(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                              Scale9Sprite* disabledSprite)
{
    // The normal sprite is required and is checked before any set-up; the other two may be null.
    if (!normalSprite) {
        return false;
    }
    if (!Widget::init()) {
        return false;
    }
    _impl.reset(EditBoxImplMac::create(this));
    _impl->initWithSize(size);
    _impl->setInputMode(InputMode::ANY);
    listenForKeys();
    // The sprites passed in serve only as a source of resource name and type. The box loads the
    // same images into its own renderers and does not add these sprites to itself.
    loadTextureNormal(normalSprite->getResourceName(), resourceTypeOf(normalSprite));
    if (pressedSprite) {
        loadTexturePressed(pressedSprite->getResourceName(), resourceTypeOf(pressedSprite));
    }
    if (disabledSprite) {
        loadTextureDisabled(disabledSprite->getResourceName(), resourceTypeOf(disabledSprite));
    }
    setContentSize(size);
    setTouchEnabled(true);
    return true;
}

// The box hears keys where it stands among the scene's layers: an alert,
// menu or picker drawn over it ends a key before it gets here, so typing
// goes to what is on top. While the box edits, every key that does get here
// is its native control's.
void EditBox::listenForKeys()
{
    auto* keys = EventListenerKeyboard::create();
    const auto take = [this](EventKeyboard::KeyCode, Event* event) {
        // The event's type is tested before the static_cast below, which does no checking of its
        // own.
        if (_impl && _impl->isEditing() && event && event->getType() == Event::Type::KEYBOARD) {
            static_cast<EventKeyboard*>(event)->takeForTextControl();
        }
    };
    keys->onKeyPressed = take;
    // Releases are taken as well as presses, so the text control gets both halves of a keystroke.
    keys->onKeyReleased = take;
    getEventDispatcher()->addEventListenerForNode(keys, this);
}

void EditBox::initRenderer()
{
    for (int index : {kNormal, kPressed, kDisabled}) {
        // The State is a temporary, but its renderer field refers to the box's own pointer, so
        // this reference stays valid and the assignment below sets the member.
        Scale9Sprite*& renderer = stateOf(index).renderer;
        renderer = Scale9Sprite::createEmpty();
        // The looks are nine-slice from the start, so cap insets can go straight to the renderers.
        renderer->setRenderingType(Scale9Sprite::RenderingType::SLICE);
        addProtectedChild(renderer, kRendererZOrder, kRendererTag);
    }
}

void EditBox::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                           TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(pressed, texType);
    loadTextureDisabled(disabled, texType);
}

void EditBox::loadTexture(State& state, const std::string& name, TextureResType texType, bool isNormal)
{
    // Copied first: the name may be the state's own.
    const std::string fileName = name;
    state.fileName = fileName;
    state.texType = texType;
    // An empty name is recorded with its type, but the renderer and the loaded flag stay as they
    // were. For a new box that leaves the look without an image.
    if (fileName.empty()) {
        return;
    }
    if (texType == TextureResType::SPRITE_FRAME) {
        state.renderer->initWithSpriteFrameName(fileName);
    } else {
        state.renderer->initWithFile(fileName);
    }
    // Only the normal image can supply a size, and only when the box neither follows its content
    // nor has a custom size yet.
    if (isNormal && !_ignoreSize && _customSize.equals(Size::ZERO)) {
        _customSize = state.renderer->getContentSize();
    }
    state.textureSize = state.renderer->getContentSize();
    refreshDisplayedColors();
    state.loaded = true;
    // Has the new image stretched and centred at the next adaptRenderers.
    state.adaptDirty = true;
}

void EditBox::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    State state = stateOf(kNormal);
    loadTexture(state, normal, texType, true);
}

void EditBox::loadTexturePressed(const std::string& pressed, TextureResType texType)
{
    State state = stateOf(kPressed);
    loadTexture(state, pressed, texType, false);
}

void EditBox::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    State state = stateOf(kDisabled);
    loadTexture(state, disabled, texType, false);
}

// A null frame leaves the old picture in the renderer but marks the look as not loaded, so the
// show methods treat it as missing. The file name and type are not touched.
void EditBox::loadTextureFromFrame(State& state, SpriteFrame* frame)
{
    if (frame) {
        state.renderer->initWithSpriteFrame(frame);
        state.textureSize = state.renderer->getContentSize();
        refreshDisplayedColors();
    }
    state.loaded = frame != nullptr;
    state.adaptDirty = true;
}

void EditBox::loadTextureNormalFromFrame(SpriteFrame* frame)
{
    State state = stateOf(kNormal);
    loadTextureFromFrame(state, frame);
}

void EditBox::loadTexturePressedFromFrame(SpriteFrame* frame)
{
    State state = stateOf(kPressed);
    loadTextureFromFrame(state, frame);
}

void EditBox::loadTextureDisabledFromFrame(SpriteFrame* frame)
{
    State state = stateOf(kDisabled);
    loadTextureFromFrame(state, frame);
}

// Limits the insets by the look's texture size, so the image should be loaded before this is
// called.
void EditBox::setCapInsets(State& state, const Rect& capInsets)
{
    // Copied first: the insets may be the state's own.
    const Rect insets = WidgetUtils::restrictCapInsetRect(capInsets, state.textureSize);
    state.capInsets = insets;
    state.renderer->setCapInsets(insets);
}

void EditBox::setCapInsets(const Rect& capInsets)
{
    // Copied because the reference may be to one of the box's own insets, which the first call
    // could change before the others read it.
    const Rect insets = capInsets;
    setCapInsetsNormalRenderer(insets);
    setCapInsetsPressedRenderer(insets);
    setCapInsetsDisabledRenderer(insets);
}

void EditBox::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    State state = stateOf(kNormal);
    setCapInsets(state, capInsets);
}

void EditBox::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    State state = stateOf(kPressed);
    setCapInsets(state, capInsets);
}

void EditBox::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    State state = stateOf(kDisabled);
    setCapInsets(state, capInsets);
}

void EditBox::showNormalLook()
{
    _normalRenderer->setVisible(true);
    _pressedRenderer->setVisible(false);
    _disabledRenderer->setVisible(false);
    // Clears the grey that showDisabledLook may have left.
    _normalRenderer->setState(Scale9Sprite::State::NORMAL);
}

void EditBox::showPressedLook()
{
    _normalRenderer->setState(Scale9Sprite::State::NORMAL);
    // The normal image stays visible when there is no pressed image, so the box never loses its
    // background during a press.
    _normalRenderer->setVisible(!_pressedTextureLoaded);
    _pressedRenderer->setVisible(true);
    _disabledRenderer->setVisible(false);
}

void EditBox::showDisabledLook()
{
    // Without a disabled image the normal one is greyed instead, provided it has been loaded.
    if (!_disabledTextureLoaded) {
        if (_normalTextureLoaded) {
            _normalRenderer->setState(Scale9Sprite::State::GRAY);
        }
    } else {
        _normalRenderer->setVisible(false);
        _disabledRenderer->setVisible(true);
    }
    _pressedRenderer->setVisible(false);
}

// Only marks the looks; the stretching waits for adaptRenderers, so several size changes before
// then cost one fitting.
void EditBox::onSizeChanged()
{
    Widget::onSizeChanged();
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void EditBox::adaptRenderers()
{
    const Size& size = getContentSize();
    for (int index : {kNormal, kPressed, kDisabled}) {
        State state = stateOf(index);
        if (state.adaptDirty) {
            state.renderer->setPreferredSize(size);
            // Half the size on each axis: a 300x40 box puts its sprites at (150, 20).
            state.renderer->setPosition(size.width / 2, size.height / 2);
            state.adaptDirty = false;
        }
    }
}

// Null is ignored and leaves the text alone; pass an empty string to clear it.
void EditBox::setText(const char* text)
{
    if (_impl && text) {
        _impl->setText(text);
    }
}

const char* EditBox::getText() const
{
    return _impl ? _impl->getText() : "";
}

void EditBox::setFont(const char* fontName, int fontSize)
{
    if (_impl && fontName) {
        _impl->setFont(fontName, fontSize);
    }
}

// The implementation takes name and size together, so the size now in use is passed along
// unchanged.
void EditBox::setFontName(const char* fontName)
{
    if (_impl && fontName) {
        _impl->setFont(fontName, _impl->getFontSize());
    }
}

const char* EditBox::getFontName() const
{
    return _impl ? _impl->getFontName() : "";
}

void EditBox::setFontSize(int fontSize)
{
    if (_impl) {
        // Copied first: the name is the implementation's own.
        const std::string name = _impl->getFontName();
        _impl->setFont(name.c_str(), fontSize);
    }
}

int EditBox::getFontSize() const
{
    // -1 stands for "no implementation", not for a font size.
    return _impl ? _impl->getFontSize() : -1;
}

void EditBox::setFontColor(const Color3B& color)
{
    // A colour without alpha becomes fully opaque.
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color)
{
    if (_impl) {
        _impl->setFontColor(color);
    }
}

const Color4B& EditBox::getFontColor() const
{
    return _impl ? _impl->getFontColor() : kDefaultFontColor;
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    if (_impl && fontName) {
        _impl->setPlaceholderFont(fontName, fontSize);
    }
}

// As with setFontName, the current size is read back to complete the pair.
void EditBox::setPlaceholderFontName(const char* fontName)
{
    if (_impl && fontName) {
        _impl->setPlaceholderFont(fontName, _impl->getPlaceholderFontSize());
    }
}

const char* EditBox::getPlaceholderFontName() const
{
    return _impl ? _impl->getPlaceholderFontName() : "";
}

void EditBox::setPlaceholderFontSize(int fontSize)
{
    if (_impl) {
        // Copied for the same reason as in setFontSize: the setter may overwrite the string the
        // pointer refers to.
        const std::string name = _impl->getPlaceholderFontName();
        _impl->setPlaceholderFont(name.c_str(), fontSize);
    }
}

int EditBox::getPlaceholderFontSize() const
{
    return _impl ? _impl->getPlaceholderFontSize() : -1;
}

void EditBox::setPlaceholderFontColor(const Color3B& color)
{
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color)
{
    if (_impl) {
        _impl->setPlaceholderFontColor(color);
    }
}

const Color4B& EditBox::getPlaceholderFontColor() const
{
    return _impl ? _impl->getPlaceholderFontColor() : kDefaultPlaceholderColor;
}

void EditBox::setPlaceHolder(const char* placeHolder)
{
    if (_impl && placeHolder) {
        _impl->setPlaceHolder(placeHolder);
    }
}

const char* EditBox::getPlaceHolder() const
{
    return _impl ? _impl->getPlaceHolder() : "";
}

void EditBox::setInputMode(InputMode inputMode)
{
    if (_impl) {
        _impl->setInputMode(inputMode);
    }
}

EditBox::InputMode EditBox::getInputMode() const
{
    // This fallback differs from the ANY that both initWith methods set.
    return _impl ? _impl->getInputMode() : InputMode::SINGLE_LINE;
}

void EditBox::setMaxLength(int maxLength)
{
    if (_impl) {
        _impl->setMaxLength(maxLength);
    }
}

int EditBox::getMaxLength() const
{
    return _impl ? _impl->getMaxLength() : -1;
}

void EditBox::setTabEndsEditing(bool ends)
{
    if (_impl) {
        _impl->setTabEndsEditing(ends);
    }
}

bool EditBox::getTabEndsEditing() const
{
    // False without an implementation.
    return _impl && _impl->getTabEndsEditing();
}

void EditBox::setInputFlag(InputFlag inputFlag)
{
    if (_impl) {
        _impl->setInputFlag(inputFlag);
    }
}

EditBox::InputFlag EditBox::getInputFlag() const
{
    return _impl ? _impl->getInputFlag() : InputFlag::LOWERCASE_ALL_CHARACTERS;
}

void EditBox::setReturnType(KeyboardReturnType returnType)
{
    if (_impl) {
        _impl->setReturnType(returnType);
    }
}

EditBox::KeyboardReturnType EditBox::getReturnType() const
{
    return _impl ? _impl->getReturnType() : KeyboardReturnType::DEFAULT;
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment)
{
    if (_impl) {
        _impl->setTextHorizontalAlignment(alignment);
    }
}

TextHAlignment EditBox::getTextHorizontalAlignment() const
{
    return _impl ? _impl->getTextHorizontalAlignment() : TextHAlignment::LEFT;
}

// Kept in the box and passed on as well, so both must be changed together; passing null clears
// both.
void EditBox::setDelegate(EditBoxDelegate* delegate)
{
    _delegate = delegate;
    if (_impl) {
        _impl->setDelegate(delegate);
    }
}

void EditBox::openKeyboard() const
{
    if (_impl) {
        _impl->openKeyboard();
    }
}

// Drops the previous handler first, so the box holds at most one.
void EditBox::registerScriptEditBoxHandler(int handler)
{
    unregisterScriptEditBoxHandler();
    _scriptHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler()
{
    // 0 means no handler. The number is cleared even when no script engine is installed, so a
    // second call, such as the destructor's, does nothing.
    if (_scriptHandler != 0) {
        if (ScriptEngine* engine = ScriptEngineManager::installedEngine()) {
            engine->dropScriptHandler(_scriptHandler);
        }
    }
    _scriptHandler = 0;
}

// This setter and the three after it update the widget and then repeat the value to the
// implementation, which keeps its own copy of the geometry and visibility in step.
void EditBox::setPosition(const Vec2& position)
{
    Widget::setPosition(position);
    if (_impl) {
        _impl->setPosition(position);
    }
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint)
{
    Widget::setAnchorPoint(anchorPoint);
    if (_impl) {
        _impl->setAnchorPoint(anchorPoint);
    }
}

void EditBox::setVisible(bool visible)
{
    Widget::setVisible(visible);
    if (_impl) {
        _impl->setVisible(visible);
    }
}

void EditBox::setContentSize(const Size& size)
{
    Widget::setContentSize(size);
    if (_impl) {
        _impl->setContentSize(size);
    }
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Widget::draw(renderer, transform, flags);
    if (_impl) {
        // Only the transform bit is passed on, so the implementation learns whether the box's
        // transform changed and nothing about the other flags.
        _impl->draw(renderer, transform, flags & TRANSFORM_DIRTY_FLAG);
    }
}

void EditBox::onEnter()
{
    Widget::onEnter();
    if (_impl) {
        _impl->onEnter();
    }
    // Repeats the position update on a timer besides the calls made by the setters, since a parent
    // can move the box on screen without any of them being called.
    schedule([this](float dt) { updatePosition(dt); }, kPositionUpdateInterval, "EditBox::updatePosition");
}

void EditBox::updatePosition(float dt)
{
    if (_impl) {
        _impl->updatePosition(dt);
    }
}

void EditBox::onExit()
{
    Widget::onExit();
    // Ends the editing session when the box leaves the scene.
    if (_impl) {
        _impl->closeKeyboard();
    }
}

void EditBox::fireReleaseEvents()
{
    // Kept alive: a click callback may remove the box.
    retain();
    Widget::fireReleaseEvents();
    // The keyboard opens after the base has fired its events, so click callbacks run first.
    if (_impl) {
        _impl->openKeyboard();
    }
    // Must stay last: if a callback dropped the other references, this destroys the box, and no
    // member may be touched afterwards.
    release();
}

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    // The box is converted to world coordinates so it can be compared with the keyboard's end
    // rectangle.
    Rect box = rectApplyAffineTransform(Rect(0, 0, getContentSize().width, getContentSize().height),
                                        getNodeToWorldAffineTransform());
    // Shifts the whole rectangle down by the margin, so a keyboard that only comes within 4 units
    // below the box also counts as overlapping.
    box.origin.y -= kKeyboardMargin;
    if (!box.intersectsRect(info.end)) {
        return;
    }
    // The distance from the lowered bottom edge to the keyboard's top. With the box's bottom at
    // 100 and the keyboard's top at 300, the edge is lowered to 96 and the height is 204.
    _adjustHeight = info.end.getMaxY() - box.getMinY();
    if (_impl) {
        _impl->adjustForKeyboard(info.duration, _adjustHeight);
    }
}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    if (_impl) {
        // Passes the height last recorded by keyboardWillShow with its sign turned, which reverses
        // that move over the keyboard's own duration.
        _impl->adjustForKeyboard(info.duration, -_adjustHeight);
    }
}

} // namespace kite::ui
