#include "ui/menus/SpectrumMeasureMenu.h"

SpectrumMeasureMenu* SpectrumMeasureMenu::create()
{
    return createNode<SpectrumMeasureMenu>();
}

bool SpectrumMeasureMenu::init()
{
    return MenuLayer::init();
}
