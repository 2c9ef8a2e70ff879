#include "ui/menus/SettingsMenu.h"

SettingsMenu* SettingsMenu::create()
{
    return createNode<SettingsMenu>();
}

bool SettingsMenu::init()
{
    return MenuLayer::init();
}
