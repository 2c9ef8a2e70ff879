#include "ui/menus/PowerMeasureMenu.h"

PowerMeasureMenu* PowerMeasureMenu::create()
{
    return createNode<PowerMeasureMenu>();
}

bool PowerMeasureMenu::init()
{
    return MenuLayer::init();
}
