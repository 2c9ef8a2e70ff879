#pragma once

// What the menu stack needs of the toolbar the scene owns: its height, which
// menus stay above; its buttons' highlights, cleared when the last menu
// closes; and its flight out of a screenshot and back.
class MenuToolbar {
public:
    virtual ~MenuToolbar() = default;
    virtual float toolbarHeight() const = 0;
    virtual void clearButtonHighlights() = 0;
    virtual void flyIn(bool animated) = 0;
    virtual void flyOut(bool animated) = 0;
};
