#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the application settings; the menu controller creates it.
class SettingsMenu : public MenuLayer {
public:
    static SettingsMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    SettingsMenu() = default;
};
