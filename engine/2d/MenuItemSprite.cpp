/*
 * Implements menu items that draw themselves through child nodes. A sprite item switches between
 * up to three images by visibility; its setters fill a slot and then recompute what shows from the
 * enabled state. The image item turns file names or sprite frames into sprites for those same
 * setters. The toggle holds a list of whole items, keeps at most one attached as its child, and
 * steps to the next before the base class handles the activation.
 */
#include "2d/MenuItemSprite.h"

#include "2d/Sprite.h"

#include <cstdarg>

namespace kite {

namespace {

void setShown(Node* node, bool shown)
{
    if (node) {
        node->setVisible(shown);
    }
}

// Autorelease hands the creation reference to the pool, so a caller that keeps the item must
// retain it or add it to a parent. A null from the nothrow allocation passes straight through.
template <typename Item>
Item* made(Item* item)
{
    if (item) {
        item->autorelease();
    }
    return item;
}

Sprite* spriteOfFile(const std::string& file)
{
    return file.empty() ? nullptr : Sprite::create(file);
}

Sprite* spriteOfFrame(SpriteFrame* frame)
{
    return frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
}

} // namespace

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled)
{
    return create(normal, selected, disabled, MenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback)
{
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback)
{
    auto* item = new (std::nothrow) MenuItemSprite;
    if (item) {
        item->initWithNormalSprite(normal, selected, disabled, callback);
    }
    return made(item);
}

// The normal image goes in first because the other setters compare against it. With the same node
// passed as normal and selected, setSelectedImage returns early, the selected slot stays null, and
// pressing the item keeps the normal image on show.
bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback)
{
    initWithCallback(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image)
{
    if (image) {
        addChild(image);
        image->setAnchorPoint(Vec2(0, 0));
    }
    // The slot is a plain pointer, so the old node may be gone once it leaves the children; the
    // slot is overwritten right after.
    if (slot) {
        removeChild(slot, true);
    }
    slot = image;
}

// The item's size follows the normal image alone; a null image empties the slot and leaves the
// last size in place.
void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == _normalImage) {
        return;
    }
    replaceImage(_normalImage, image);
    if (image) {
        setContentSize(image->getContentSize());
    }
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (image == _normalImage) {
        return;
    }
    replaceImage(_selectedImage, image);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image == _normalImage) {
        return;
    }
    replaceImage(_disabledImage, image);
    updateImagesVisibility();
}

// With no selected image, a press hides the disabled image and keeps the normal one. Without a
// normal image the visibility is left as it was.
void MenuItemSprite::selected()
{
    MenuItem::selected();
    if (!_normalImage) {
        return;
    }
    setShown(_disabledImage, false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    updateImagesVisibility();
}

// The base call must come first: updateImagesVisibility reads isEnabled() and would otherwise pick
// the images for the old state.
void MenuItemSprite::setEnabled(bool enabled)
{
    if (isEnabled() != enabled) {
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

// Works out the unpressed look from the enabled flag alone, so it also ends a pressed look. A
// disabled item hides its normal image only if it has a disabled one to show instead.
void MenuItemSprite::updateImagesVisibility()
{
    const bool showDisabled = !isEnabled() && _disabledImage;
    setShown(_normalImage, !showDisabled);
    setShown(_selectedImage, false);
    setShown(_disabledImage, showDisabled);
}

MenuItemImage* MenuItemImage::create()
{
    auto* item = new (std::nothrow) MenuItemImage;
    if (item && !item->init()) {
        delete item;
        return nullptr;
    }
    return made(item);
}

bool MenuItemImage::init()
{
    return initWithNormalSprite(nullptr, nullptr, nullptr, MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage)
{
    return create(normalImage, selectedImage, std::string(), MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const MenuCallback& callback)
{
    return create(normalImage, selectedImage, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, MenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const MenuCallback& callback)
{
    auto* item = new (std::nothrow) MenuItemImage;
    if (item) {
        item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    }
    return made(item);
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuCallback& callback)
{
    return initWithNormalSprite(spriteOfFile(normalImage), spriteOfFile(selectedImage), spriteOfFile(disabledImage),
                                callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    setNormalImage(spriteOfFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(spriteOfFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(spriteOfFrame(frame));
}

MenuItemToggle* MenuItemToggle::create()
{
    return create(nullptr);
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item)
{
    auto* toggle = new (std::nothrow) MenuItemToggle;
    if (toggle) {
        toggle->initWithItem(item);
    }
    return made(toggle);
}

MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items)
{
    auto* toggle = new (std::nothrow) MenuItemToggle;
    if (toggle) {
        toggle->initWithCallback(callback, items);
    }
    return made(toggle);
}

// The arguments must end with a null pointer, as a variadic call carries no count. They are copied
// into a vector before va_end, after which rest may not be read.
MenuItemToggle* MenuItemToggle::createWithCallback(const MenuCallback& callback, MenuItem* item, ...)
{
    va_list rest;
    va_start(rest, item);
    const Vector<MenuItem*> items = itemsUntilNull(item, rest);
    va_end(rest);
    return createWithCallback(callback, items);
}

bool MenuItemToggle::initWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items)
{
    MenuItem::initWithCallback(callback);
    _subItems = items;
    // The index is zero by default, and setSelectedIndex ignores the index already chosen, so
    // without this marker the first item would not be attached. An empty list leaves the marker in
    // place.
    _selectedIndex = kNoneChosen;
    setSelectedIndex(0);
    return true;
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    MenuItem::initWithCallback(MenuCallback());
    if (item) {
        _subItems.pushBack(item);
    }
    _selectedIndex = kNoneChosen;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    _subItems.pushBack(item);
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == _selectedIndex || index >= static_cast<unsigned int>(_subItems.size())) {
        return;
    }
    _selectedIndex = index;
    if (_selectedItem) {
        // Detached without cleanup, so its actions and timers survive until it is shown again;
        // _subItems keeps it alive meanwhile.
        _selectedItem->removeFromParentAndCleanup(false);
    }
    _selectedItem = _subItems.at(index);
    addChild(_selectedItem);
    const Size size = _selectedItem->getContentSize();
    setContentSize(size);
    _selectedItem->setPosition(size.width / 2, size.height / 2);
}

// Sub-items not on show are not children, so the list is walked here to reach them.
void MenuItemToggle::cleanup()
{
    for (MenuItem* item : _subItems) {
        item->cleanup();
    }
    MenuItem::cleanup();
}

// The index moves before the base call, so whatever that call triggers already sees the new item.
// With three items the index runs 0, 1, 2, 0. From the none-chosen marker, adding one wraps the
// unsigned value to 0, so the first item comes next.
void MenuItemToggle::activate()
{
    if (isEnabled() && !_subItems.empty()) {
        setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
    }
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (!_subItems.empty()) {
        _subItems.at(_selectedIndex)->selected();
    }
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (!_subItems.empty()) {
        _subItems.at(_selectedIndex)->unselected();
    }
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (isEnabled() != enabled) {
        MenuItem::setEnabled(enabled);
        for (MenuItem* item : _subItems) {
            item->setEnabled(enabled);
        }
    }
}

} // namespace kite
