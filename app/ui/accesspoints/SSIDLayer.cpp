#include "ui/accesspoints/SSIDLayer.h"

#include "ui/views/LayerFactory.h"

SSIDLayer* SSIDLayer::create()
{
    return LayerFactory::make<SSIDLayer>();
}
