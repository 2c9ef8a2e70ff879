#include "ui/menus/DemoMenu.h"

DemoMenu* DemoMenu::create()
{
    return createNode<DemoMenu>();
}

bool DemoMenu::init()
{
    return MenuLayer::init();
}
