#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the demo instrument and signal; the menu controller creates it.
class DemoMenu : public MenuLayer {
public:
    static DemoMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    DemoMenu() = default;
};
