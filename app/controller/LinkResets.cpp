/*
 * Puts the SSID scan and battery fields back to their starting values, so that a new link does not
 * carry on from the old one's.
 */
#include "controller/LinkResets.h"

#include "controller/DeviceControllerState.h"
#include "state/AppState.h"

#include <limits>

void clearScanState(DeviceControllerState& controller, AppState& state)
{
    controller.scanPhaseStart = 0;
    controller.lastSsidPacketTime = 0;
    controller.ssidScanActive = false;
    controller.ssidPacketCount = 0;
    state.ssidScanPending = false;
}

void clearBatteryState(AppState& state)
{
    // NaN is not less than any number, so an unknown voltage cannot pass for a low one as 0 would.
    state.batteryVoltage = std::numeric_limits<float>::quiet_NaN();
    state.batteryAlertLevel = 0;
    state.batteryLowAlertShown = false;
    state.batteryCriticalAlertShown = false;
}
