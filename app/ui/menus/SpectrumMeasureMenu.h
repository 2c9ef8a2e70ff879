#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the spectrum measurements; the menu controller creates it.
class SpectrumMeasureMenu : public MenuLayer {
public:
    static SpectrumMeasureMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    SpectrumMeasureMenu() = default;
};
