#pragma once

#include "ui/menus/MenuLayer.h"

// The toolbar menu of the history, replay and captures; the menu controller creates it.
class HistoryMenu : public MenuLayer {
public:
    static HistoryMenu* create();

    bool init() override;

protected:
    friend class kite::Node;
    HistoryMenu() = default;
};
