/*
 * The demo tick has an empty body, so calling it changes nothing.
 */
#include "device/AccessoryCommunicationDelegate.h"

void AccessoryCommunicationDelegate::runDemoTick() {}
