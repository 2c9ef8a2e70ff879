#include "ui/menus/SpectrumColorMenu.h"

SpectrumColorMenu* SpectrumColorMenu::create()
{
    return createNode<SpectrumColorMenu>();
}

bool SpectrumColorMenu::init()
{
    return MenuLayer::init();
}
