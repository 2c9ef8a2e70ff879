#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the spectrum cursors; the menu controller creates it.
class SpectrumCursors : public MenuLayer {
public:
    static SpectrumCursors* create();

    bool init() override;

protected:
    friend class kite::Node;
    SpectrumCursors() = default;
};
