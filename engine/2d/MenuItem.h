#pragma once

#include "2d/Node.h"
#include "base/Types.h"

#include <cstdarg>
#include <functional>
#include <string>

namespace kite {

class SpriteFrame;

using MenuCallback = std::function<void(Ref*)>;

// What a menu hit-tests and activates: a node with an enabled flag, a
// selected flag and a callback. The menu calls selected when a touch begins
// on the item, unselected when it leaves or ends, and activate when it ends
// on the item.
class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);

    bool initWithCallback(const MenuCallback& callback);
    // The items of a variadic list, up to its terminating null.
    static Vector<MenuItem*> itemsUntilNull(MenuItem* first, va_list rest);
    // The item's rectangle in its parent's space.
    Rect rect() const;
    void setCallback(const MenuCallback& callback) { _callback = callback; }

    std::string getDescription() const override;

    // Calls the callback, when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

protected:
    MenuItem() = default;
    ~MenuItem() override = default;

    void setSelectedFlag(bool selected) { _selected = selected; }
    void setEnabledFlag(bool enabled) { _enabled = enabled; }

private:
    friend class Node;

    bool _selected = false;
    bool _enabled = false;
    MenuCallback _callback;
};

// An item over a text node (one that implements LabelProtocol): it grows
// to 1.2 times its resting scale while pressed and turns grey while
// disabled.
class MenuItemLabel : public MenuItem {
public:
    // The tag of the press zoom.
    static constexpr int kZoomActionTag = static_cast<int>(0xC0C05002u);

    static MenuItemLabel* create(Node* label, const MenuCallback& callback);
    static MenuItemLabel* create(Node* label);

    bool initWithLabel(Node* label, const MenuCallback& callback);

    // The node must have no parent yet.
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    // The label's text; setting it resizes the item.
    void setString(const std::string& text);
    std::string getString() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;
    ~MenuItemLabel() override = default;

private:
    friend class Node;

    Color3B _colorBackup{255, 255, 255};
    float _originalScale = 1.0f;
    Color3B _disabledColor{126, 126, 126};
    Node* _label = nullptr;
};

// A label item over a character-map label.
class MenuItemAtlasFont : public MenuItemLabel {
public:
    static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const MenuCallback& callback);
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const MenuCallback& callback);

protected:
    MenuItemAtlasFont() = default;

private:
    friend class Node;
};

// A label item over a system-font label, made with the process-wide
// default font name and size of the moment.
class MenuItemFont : public MenuItemLabel {
public:
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    static MenuItemFont* create(const std::string& text);
    static MenuItemFont* create(const std::string& text, const MenuCallback& callback);
    bool initWithString(const std::string& text, const MenuCallback& callback);

    void setItemFontSize(int size);
    int getItemFontSize() const { return _fontSize; }
    void setItemFontName(const std::string& name);
    const std::string& getItemFontName() const { return _fontName; }

protected:
    MenuItemFont() = default;

private:
    friend class Node;

    int _fontSize = 0;
    std::string _fontName;
};

} // namespace kite
