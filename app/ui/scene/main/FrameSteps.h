#pragma once

#include "records/HardwareInfo.h"
#include "records/SpectrumBand.h"

#include <cstdint>
#include <optional>

// The decisions the main scene's frame update takes each frame, apart from
// the nodes they end up in, so that they can be checked with a fake clock.

// The toolbar's live indicator shows while the play position is within 3 s
// of the window's end and no capture file is replayed.
bool liveIndicatorShown(bool captureOpen, int64_t playMs, int64_t windowEndMs);

// The toolbar's battery level, 0 to 4, for a voltage (NaN until read).
int batteryLevelFor(bool connected, float volts);

// The scene's two battery alerts and the flags that tie them together.
struct BatteryAlertState {
    bool batteryAlertShown = false;         // the low/no-battery alert is up
    bool batteryDetectedAlertShown = false; // the offer to scan again is up
    bool alertShownFlag = false;            // the state's "battery alert shown"
    bool promptArmed = false;               // the state's "battery prompt armed"
};

struct BatteryAlertActions {
    bool dismissBatteryAlert = false;
    bool raiseBatteryAlert = false;
    bool noBattery = false; // the variant raised: no battery at all
    bool dismissBatteryDetectedAlert = false;
    bool raiseBatteryDetectedAlert = false;
};

// One frame's battery-alert step; updates the two flags in state and
// says which alerts to raise or dismiss (dismissals come first).
BatteryAlertActions stepBatteryAlerts(BatteryAlertState& state, float volts, bool ssidCapable, bool ssidModeOn);

// Whether the instrument scans for access points in the band.
bool bandScansAccessPoints(const HardwareInfo& hardware, SpectrumBand band);

// Evenly spaced grid lines: start and spacing in points.
struct GridDivisions {
    float start;
    float spacing;
};

// Rows on whole multiples of 10 dB for a plot of height points showing
// [lowDbm, highDbm], with a 2-point margin. None when the range or the
// height gives no positive, finite spacing, so that a degenerate axis
// never reaches the grid's loop.
std::optional<GridDivisions> levelRowDivisions(double height, double lowDbm, double highDbm);

// Time divisions for the display window: the window's table entry, from a
// 2-point margin.
std::optional<GridDivisions> timeDivisions(double height, int64_t displayWindowMs);

// The band check: whether the selected band (and sub-GHz region) is one the
// instrument supports, and the first band it does support otherwise.
bool bandAvailable(const HardwareInfo& hardware, SpectrumBand band, SubGhzRegion region);

struct AvailableBand {
    SpectrumBand band;
    SubGhzRegion region;
};

// The replacement for an unavailable band; none when the instrument
// supports no band at all.
std::optional<AvailableBand> firstAvailableBand(const HardwareInfo& hardware, SubGhzRegion region);
