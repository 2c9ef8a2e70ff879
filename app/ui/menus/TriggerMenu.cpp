#include "ui/menus/TriggerMenu.h"

TriggerMenu* TriggerMenu::create()
{
    return createNode<TriggerMenu>();
}

bool TriggerMenu::init()
{
    return MenuLayer::init();
}
