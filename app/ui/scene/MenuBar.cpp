#include "ui/scene/MenuBar.h"

MenuBar* MenuBar::create(int deviceClass)
{
    return createNode<MenuBar>(deviceClass);
}

bool MenuBar::init(int deviceClass)
{
    if (!kite::Layer::init()) {
        return false;
    }
    deviceClass_ = deviceClass;
    recreateMenuBar();
    return true;
}

void MenuBar::recreateMenuBar() {}

void MenuBar::clearButtonHighlights() {}

void MenuBar::flyIn(bool) {}

void MenuBar::flyOut(bool) {}
