#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the power view's settings; the menu controller creates it.
class PowerMenu : public MenuLayer {
public:
    static PowerMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    PowerMenu() = default;
};
