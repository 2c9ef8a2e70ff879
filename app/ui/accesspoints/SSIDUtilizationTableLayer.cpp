#include "ui/accesspoints/SSIDUtilizationTableLayer.h"

#include "ui/views/LayerFactory.h"

SSIDUtilizationTableLayer* SSIDUtilizationTableLayer::create()
{
    return LayerFactory::make<SSIDUtilizationTableLayer>();
}
