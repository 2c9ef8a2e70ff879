#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the colour schemes; the menu controller creates it.
class SpectrumColorMenu : public MenuLayer {
public:
    static SpectrumColorMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    SpectrumColorMenu() = default;
};
