#pragma once

#include "base/Rect.h"

// What the menu stack needs of the toolbar the scene owns: its height, which
// menus stay above; its buttons' highlights, cleared when the last menu
// closes; the button each toolbar menu stands on, which a toolbar built
// anew for a new window size gives again; and its flight out of a
// screenshot and back.
class MenuToolbar {
public:
    virtual ~MenuToolbar() = default;
    virtual float toolbarHeight() const = 0;
    virtual void clearButtonHighlights() = 0;
    // Highlights the button that opens the toolbar menu of the type and
    // gives its box in world coordinates; false when the bar shows no such
    // button.
    virtual bool highlightMenuButton(int menuType, kite::Rect& box) = 0;
    virtual void flyIn(bool animated) = 0;
    virtual void flyOut(bool animated) = 0;
};
