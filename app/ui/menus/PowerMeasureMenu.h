#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the power measurements; the menu controller creates it.
class PowerMeasureMenu : public MenuLayer {
public:
    static PowerMeasureMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    PowerMeasureMenu() = default;
};
