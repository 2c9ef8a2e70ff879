#include "ui/menus/SpectrumMenu.h"

SpectrumMenu* SpectrumMenu::create()
{
    return createNode<SpectrumMenu>();
}

bool SpectrumMenu::init()
{
    return MenuLayer::init();
}
