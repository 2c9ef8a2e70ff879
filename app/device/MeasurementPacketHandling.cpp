/*
 * Both handlers have empty bodies, so packets passed to them have no effect.
 */
#include "device/AccessoryCommunicationDelegate.h"

void AccessoryCommunicationDelegate::handlePowerPacket(const unsigned char*, int) {}

void AccessoryCommunicationDelegate::handleSpectrumPacket(const unsigned char*, int) {}
