#include "ui/menus/HistoryMenu.h"

HistoryMenu* HistoryMenu::create()
{
    return createNode<HistoryMenu>();
}

bool HistoryMenu::init()
{
    return MenuLayer::init();
}
