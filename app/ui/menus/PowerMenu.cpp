#include "ui/menus/PowerMenu.h"

PowerMenu* PowerMenu::create()
{
    return createNode<PowerMenu>();
}

bool PowerMenu::init()
{
    return MenuLayer::init();
}
