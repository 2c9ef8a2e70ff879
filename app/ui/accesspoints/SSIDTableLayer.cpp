#include "ui/accesspoints/SSIDTableLayer.h"

#include "ui/views/LayerFactory.h"

SSIDTableLayer* SSIDTableLayer::create()
{
    return LayerFactory::make<SSIDTableLayer>();
}
