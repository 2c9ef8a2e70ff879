#pragma once

// The scene's battery alerts as the frame update sees them: whoever raises
// the alerts (the scene's alert code) answers whether each is up and
// raises or dismisses it (a dismissal reports the cancel index).
class BatteryAlertPresenter {
public:
    virtual ~BatteryAlertPresenter() = default;
    virtual bool isBatteryAlertShown() const = 0;
    virtual bool isBatteryDetectedAlertShown() const = 0;
    // noBattery: the variant for no battery at all, else low battery.
    virtual void raiseBatteryAlert(bool noBattery) = 0;
    virtual void dismissBatteryAlert() = 0;
    virtual void raiseBatteryDetectedAlert() = 0;
    virtual void dismissBatteryDetectedAlert() = 0;
};
