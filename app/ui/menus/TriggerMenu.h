#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the power trigger; the menu controller creates it.
class TriggerMenu : public MenuLayer {
public:
    static TriggerMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    TriggerMenu() = default;
};
