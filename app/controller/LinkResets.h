#pragma once

struct DeviceControllerState;
class AppState;

// What a link that starts over forgets, shared by the link callbacks (USB
// I/O thread) and the state machine's reset while a capture replays
// (connection thread). Each writes atomics of the record and of the
// application state only.

// No SSID scan phase, packet or pending scan.
void clearScanState(DeviceControllerState& controller, AppState& state);
// No battery voltage, alert level or alert shown.
void clearBatteryState(AppState& state);
