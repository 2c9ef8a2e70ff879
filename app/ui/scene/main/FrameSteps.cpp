/*
 * Takes the frame update's decisions from plain values and returns them as plain values, touching
 * no nodes. The battery step is the one with memory: its caller keeps a BatteryAlertState and
 * passes it in again each frame. The grid functions share one check that turns unusable spacings
 * into no grid, and the band functions share one test of the sub-GHz region, so a band check and
 * its replacement agree on what is supported.
 */
#include "ui/scene/main/FrameSteps.h"

#include "ui/views/common/DisplayTimeSpans.h"

#include <array>
#include <cmath>

namespace {

constexpr int64_t liveToleranceMs = 3000;
constexpr float lowBatteryVolts = 4.0f;
constexpr float batteryRecoveredVolts = 4.58f;
constexpr double gridMarginPoints = 2.0;
constexpr double levelStepDb = 10.0;

struct LevelStep {
    float aboveVolts;
    int level;
};
// Highest first; a voltage at or below the last threshold is level 1.
constexpr std::array<LevelStep, 3> batteryLevels{{{5.035f, 4}, {4.69f, 3}, {4.58f, 2}}};

// At most this many lines fit a plot; a closer spacing (an absurd axis
// range) would also stop advancing the grid's running position.
constexpr double maxLinesPerPlot = 4096.0;

std::optional<GridDivisions> positive(double start, double spacing, double height)
{
    // Written as not greater than zero, and with finite checks first, so NaN and infinity from a
    // division by an empty range end here too. For a height of 4096 the smallest spacing accepted
    // is 1 point.
    if (!std::isfinite(start) || !std::isfinite(spacing) || !(spacing > 0.0) || spacing < height / maxLinesPerPlot)
        return std::nullopt;
    return GridDivisions{static_cast<float>(start), static_cast<float>(spacing)};
}

bool regionSupported(const HardwareInfo& h, SubGhzRegion region)
{
    switch (region) {
    case SubGhzRegion::Band315MHz:
        return h.supports315MHz != 0;
    case SubGhzRegion::Band433MHz:
        return h.supports433MHz != 0;
    default:
        return static_cast<uint8_t>(region) > 7 || h.supports900MHz != 0;
    }
}

} // namespace

bool liveIndicatorShown(bool captureOpen, int64_t playMs, int64_t windowEndMs)
{
    // With the window's end at 10000 ms, a play position of 7000 still counts as live and 6999
    // does not.
    return !captureOpen && playMs + liveToleranceMs >= windowEndMs;
}

int batteryLevelFor(bool connected, float volts)
{
    if (!connected || std::isnan(volts))
        return 0;
    // The first threshold exceeded decides, so the order matters: 4.8 V fails 5.035, passes 4.69
    // and gives level 3. Exactly 4.69 V gives level 2.
    for (const LevelStep& step : batteryLevels)
        if (volts > step.aboveVolts)
            return step.level;
    return 1;
}

BatteryAlertActions stepBatteryAlerts(BatteryAlertState& s, float volts, bool ssidCapable, bool ssidModeOn)
{
    BatteryAlertActions a;
    const bool known = !std::isnan(volts);
    auto dismissBattery = [&] {
        if (s.batteryAlertShown) {
            a.dismissBatteryAlert = true;
            s.batteryAlertShown = false;
        }
        // Cleared even when the alert is no longer up, so that a later low reading can raise it
        // again.
        s.alertShownFlag = false;
    };
    // Between 4.0 V and 4.58 V no branch applies and the alert stays as it is, so a voltage
    // wavering around 4.0 V does not make it flicker.
    if (!known) {
        dismissBattery();
    } else if (ssidCapable && volts < lowBatteryVolts && ssidModeOn) {
        // alertShownFlag blocks a second raise even if batteryAlertShown has become false since;
        // only a recovered or unknown voltage lifts it.
        if (!s.batteryAlertShown && !s.alertShownFlag) {
            a.raiseBatteryAlert = true;
            a.noBattery = volts <= 0.0f;
            s.batteryAlertShown = true;
            s.alertShownFlag = true;
            s.promptArmed = true;
        }
    } else if (volts >= batteryRecoveredVolts) {
        dismissBattery();
    }

    // The offer to scan again stays up while its reason holds: a battery
    // back above 4.58 V on a scanning band with the scan switched off.
    const bool recovered = known && volts > batteryRecoveredVolts && ssidCapable && !ssidModeOn;
    // Raising the battery alert arms the offer and making the offer disarms it, so each alert
    // leads to one offer at most. For example, 3.9 V with the scan on raises the alert; at 4.7 V
    // with the scan off it is dismissed and the offer raised in the same step.
    if (recovered && !s.batteryDetectedAlertShown && s.promptArmed) {
        dismissBattery();
        a.raiseBatteryDetectedAlert = true;
        s.batteryDetectedAlertShown = true;
        s.promptArmed = false;
    } else if (!recovered && s.batteryDetectedAlertShown) {
        a.dismissBatteryDetectedAlert = true;
        s.batteryDetectedAlertShown = false;
    }
    return a;
}

bool bandScansAccessPoints(const HardwareInfo& h, SpectrumBand band)
{
    switch (band) {
    case SpectrumBand::SubGhz:
        return h.supportsSsid != 0;
    case SpectrumBand::Ghz2p4:
        return h.ssid2p4GHz != 0;
    case SpectrumBand::Ghz5:
        return h.ssid5GHz != 0;
    default:
        return false;
    }
}

std::optional<GridDivisions> levelRowDivisions(double height, double lowDbm, double highDbm)
{
    const double scale = (height - 2.0 * gridMarginPoints) / (highDbm - lowDbm);
    // The start is the multiple of 10 at or below lowDbm and can lie below the plot. For height
    // 204 and -95 to 5 dBm the scale is 2, the start (-100 + 95) * 2 + 2 = -8 and the spacing 20,
    // which puts -90 dBm at 12.
    const double start = (std::floor(lowDbm / levelStepDb) * levelStepDb - lowDbm) * scale + gridMarginPoints;
    return positive(start, scale * levelStepDb, height);
}

std::optional<GridDivisions> timeDivisions(double height, int64_t displayWindowMs)
{
    // The window is cut to whole seconds before the lookup: 59999 ms is looked up as 59 s.
    const int32_t n = displayTimeSpanFor(displayWindowMs / 1000).divisions;
    return positive(gridMarginPoints, (height - 2.0 * gridMarginPoints) / n, height);
}

bool bandAvailable(const HardwareInfo& h, SpectrumBand band, SubGhzRegion region)
{
    switch (band) {
    case SpectrumBand::Ghz2p4:
        return h.supports2p4GHz != 0;
    case SpectrumBand::Ghz5:
        return h.supports5GHz != 0;
    case SpectrumBand::Ghz6:
        return h.supports6GHz != 0;
    case SpectrumBand::SubGhz:
        return h.supportsSubGhz != 0 && regionSupported(h, region);
    }
    return true;
}

std::optional<AvailableBand> firstAvailableBand(const HardwareInfo& h, SubGhzRegion region)
{
    if (h.supports2p4GHz)
        return AvailableBand{SpectrumBand::Ghz2p4, region};
    if (h.supports5GHz)
        return AvailableBand{SpectrumBand::Ghz5, region};
    if (h.supports6GHz)
        return AvailableBand{SpectrumBand::Ghz6, region};
    if (!h.supportsSubGhz)
        return std::nullopt;
    // The selected region is kept if supported; otherwise 900 MHz, given as Usa, comes before 433
    // MHz.
    if (regionSupported(h, region))
        return AvailableBand{SpectrumBand::SubGhz, region};
    if (h.supports900MHz)
        return AvailableBand{SpectrumBand::SubGhz, SubGhzRegion::Usa};
    if (h.supports433MHz)
        return AvailableBand{SpectrumBand::SubGhz, SubGhzRegion::Band433MHz};
    return AvailableBand{SpectrumBand::SubGhz, SubGhzRegion::Band315MHz};
}
