#include "ui/menus/SpectrumCursors.h"

SpectrumCursors* SpectrumCursors::create()
{
    return createNode<SpectrumCursors>();
}

bool SpectrumCursors::init()
{
    return MenuLayer::init();
}
