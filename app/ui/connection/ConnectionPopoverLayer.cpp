#include "ui/connection/ConnectionPopoverLayer.h"

#include "ui/views/LayerFactory.h"

ConnectionPopoverLayer* ConnectionPopoverLayer::create()
{
    return LayerFactory::make<ConnectionPopoverLayer>();
}

bool ConnectionPopoverLayer::init()
{
    if (!kite::Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    return true;
}
