#pragma once

#include "2d/MenuItem.h"
#include "base/Vector.h"

#include <string>

namespace kite {

class SpriteFrame;

// An item that shows one of up to three nodes: the selected image while
// pressed (else the normal one), the disabled image while disabled (else
// the normal one), the normal image otherwise. The nodes are its children.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const MenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    // A node given here must have no parent yet, unless it is the current
    // normal image, which changes nothing.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    virtual void updateImagesVisibility();

protected:
    MenuItemSprite() = default;
    ~MenuItemSprite() override = default;

private:
    friend class Node;

    // Puts image in the slot: added as a child at anchor (0, 0), the old
    // node removed.
    void replaceImage(Node*& slot, Node* image);

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

// A sprite item whose nodes are sprites of image files or sprite frames.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const MenuCallback& callback);
    bool init() override;
    // An empty name gives no node for its slot.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const MenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;

private:
    friend class Node;
};

// Holds several items and shows one of them, advancing to the next on
// every activation. The items not shown stay retained but detached, with
// their actions and timers kept.
class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items);
    // The items up to a terminating null.
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, MenuItem* item, ...);
    bool initWithItem(MenuItem* item);
    bool initWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items);

    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    // Shows the sub-item at the index; an index past the sub-items changes
    // nothing.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Null while no sub-item is shown.
    MenuItem* getSelectedItem() const { return _selectedItem; }

    void cleanup() override;
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemToggle() = default;
    ~MenuItemToggle() override = default;

private:
    friend class Node;

    static constexpr unsigned int kNoneChosen = 0xFFFFFFFFu;

    unsigned int _selectedIndex = 0;
    MenuItem* _selectedItem = nullptr;
    Vector<MenuItem*> _subItems;
};

} // namespace kite
