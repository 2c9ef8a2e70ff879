/*
 * Implements the pressable items of a menu: a base that keeps flags and runs a callback, and label
 * items that add a zoom and a disabled colour. The overrides change the look and pass on to the
 * base for the flags and the callback. The atlas and font items only build their text node and
 * hand it to initWithLabel, which must run before the text or font functions are used. An item's
 * content size is copied from its label, so each change of text or font copies it again.
 */
#include "2d/MenuItem.h"

#include "2d/Label.h"
#include "2d/LabelAtlas.h"
#include "2d/LabelProtocol.h"
#include "2d/ScaleActions.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"

namespace kite {

namespace {

int defaultFontSize = 32;

std::string& defaultFontName()
{
    // Built on the first call, so the name exists even when it is needed during another file's
    // static initialization.
    static std::string name = "Marker Felt";
    return name;
}

LabelProtocol* textOf(Node* label)
{
    // The result is null for a node that does not implement LabelProtocol. setString and getString
    // use it unchecked, so they need a label that does.
    return dynamic_cast<LabelProtocol*>(label);
}

} // namespace

MenuItem* MenuItem::create()
{
    return create(MenuCallback());
}

MenuItem* MenuItem::create(const MenuCallback& callback)
{
    MenuItem* item = createNode<MenuItem>();
    if (item) {
        item->initWithCallback(callback);
    }
    return item;
}

Vector<MenuItem*> MenuItem::itemsUntilNull(MenuItem* first, va_list rest)
{
    Vector<MenuItem*> items;
    for (MenuItem* next = first; next; next = va_arg(rest, MenuItem*)) {
        items.pushBack(next);
    }
    return items;
}

bool MenuItem::initWithCallback(const MenuCallback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", getTag());
}

Rect MenuItem::rect() const
{
    const Size& size = getContentSize();
    const Vec2& anchor = getAnchorPoint();
    // Scale and rotation are left out. An item of 40 by 20 at (100, 50) with a centred anchor
    // gives a rectangle from (80, 40).
    return Rect(getPosition().x - size.width * anchor.x, getPosition().y - size.height * anchor.y, size.width,
                size.height);
}

void MenuItem::activate()
{
    if (!_enabled) {
        return;
    }
    // The callback receives the item itself and runs before the script event, which is sent even
    // when no callback is set.
    if (_callback) {
        _callback(this);
    }
    ScriptEngine* engine = ScriptEngineManager::installedEngine();
    if (engine && engine->getScriptKind() == 1) {
        BasicScriptData data{this, nullptr};
        ScriptEvent event{kScriptEventMenuItem, &data};
        engine->dispatchEvent(&event);
    }
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

void MenuItem::setEnabled(bool enabled)
{
    _enabled = enabled;
}

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback)
{
    auto* item = new (std::nothrow) MenuItemLabel;
    if (!item) {
        return nullptr;
    }
    item->initWithLabel(label, callback);
    item->autorelease();
    return item;
}

MenuItemLabel* MenuItemLabel::create(Node* label)
{
    return create(label, MenuCallback());
}

bool MenuItemLabel::initWithLabel(Node* label, const MenuCallback& callback)
{
    initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B(255, 255, 255);
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    // setEnabled colours the item and not the label, so the colour has to cascade to reach the
    // text.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    if (label) {
        // Anchored at its lower left corner, the label covers exactly the item's content
        // rectangle, which is the area the menu tests touches against.
        label->setAnchorPoint(Vec2(0, 0));
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label) {
        removeChild(_label, true);
    }
    _label = label;
}

void MenuItemLabel::setString(const std::string& text)
{
    textOf(_label)->setString(text);
    // Without this the touch area would keep the size of the old text.
    setContentSize(_label->getContentSize());
}

std::string MenuItemLabel::getString() const
{
    return textOf(_label)->getString();
}

void MenuItemLabel::activate()
{
    if (isEnabled()) {
        // The menu has just called unselected, whose zoom would still be running. Stopping it and
        // restoring the scale lets the callback see the item at rest.
        stopAllActions();
        setScale(_originalScale);
        MenuItem::activate();
    }
}

void MenuItemLabel::selected()
{
    if (!isEnabled()) {
        return;
    }
    MenuItem::selected();
    // A zoom still running means that the current scale lies between two values and is not the
    // resting one, so the stored scale is kept. Pressed again at 1.1 on its way back to 1, the
    // item still aims at 1.2; taking 1.1 as the resting scale would make it 1.32.
    if (Action* zoom = getActionByTag(kZoomActionTag)) {
        stopAction(zoom);
    } else {
        _originalScale = getScale();
    }
    Action* zoomIn = ScaleTo::create(0.1f, _originalScale * 1.2f);
    zoomIn->setTag(kZoomActionTag);
    runAction(zoomIn);
}

void MenuItemLabel::unselected()
{
    if (!isEnabled()) {
        return;
    }
    MenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    Action* zoomOut = ScaleTo::create(0.1f, _originalScale);
    // The shared tag lets the next press find this zoom and keep the stored resting scale.
    zoomOut->setTag(kZoomActionTag);
    runAction(zoomOut);
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // Colours are swapped only on a real change. Disabling twice would otherwise save the disabled
    // colour as the backup, and enabling could not bring the first one back. The base flag is set
    // last because this comparison needs the old value.
    if (isEnabled() != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap)
{
    return create(text, charMapFile, itemWidth, itemHeight, startCharMap, MenuCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap, const MenuCallback& callback)
{
    auto* item = new (std::nothrow) MenuItemAtlasFont;
    if (!item) {
        return nullptr;
    }
    item->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    item->autorelease();
    return item;
}

bool MenuItemAtlasFont::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const MenuCallback& callback)
{
    LabelAtlas* label = LabelAtlas::create();
    label->initWithString(text, charMapFile, itemWidth, itemHeight, static_cast<int>(startCharMap));
    initWithLabel(label, callback);
    return true;
}

void MenuItemFont::setFontSize(int size)
{
    defaultFontSize = size;
}

int MenuItemFont::getFontSize()
{
    return defaultFontSize;
}

void MenuItemFont::setFontName(const std::string& name)
{
    defaultFontName() = name;
}

const std::string& MenuItemFont::getFontName()
{
    return defaultFontName();
}

MenuItemFont* MenuItemFont::create(const std::string& text)
{
    return create(text, MenuCallback());
}

MenuItemFont* MenuItemFont::create(const std::string& text, const MenuCallback& callback)
{
    auto* item = new (std::nothrow) MenuItemFont;
    if (!item) {
        return nullptr;
    }
    item->initWithString(text, callback);
    item->autorelease();
    return item;
}

bool MenuItemFont::initWithString(const std::string& text, const MenuCallback& callback)
{
    // The defaults are copied into the item, so a later setFontName or setFontSize affects only
    // items initialized after it.
    _fontName = defaultFontName();
    _fontSize = defaultFontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize), Size(0, 0),
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    initWithLabel(label, callback);
    return true;
}

void MenuItemFont::setItemFontSize(int size)
{
    _fontSize = size;
    // The cast is unchecked: the label must be a Label, as initWithString makes it, and not
    // another kind of node given to setLabel.
    static_cast<Label*>(getLabel())->setSystemFontSize(static_cast<float>(size));
    setContentSize(getLabel()->getContentSize());
}

void MenuItemFont::setItemFontName(const std::string& name)
{
    // Only this item changes; the process-wide default name stays as it was.
    _fontName = name;
    static_cast<Label*>(getLabel())->setSystemFontName(name);
    setContentSize(getLabel()->getContentSize());
}

} // namespace kite
