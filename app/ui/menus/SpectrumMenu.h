#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the spectrum view's settings; the menu controller creates it.
class SpectrumMenu : public MenuLayer {
public:
    static SpectrumMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    SpectrumMenu() = default;
};
