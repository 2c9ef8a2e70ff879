#pragma once

// What the access-point tables need of the scene they sit in: a table is
// closed through the scene, which forgets it and gives back what it covered,
// and the SSID table's close may resend the settings to the instrument, with
// an access-point scan or without. The main scene provides it; a table on
// any other scene only leaves its parent.
class AccessPointTablesHost {
public:
    virtual ~AccessPointTablesHost() = default;

    virtual void hideSSIDTable() = 0;
    virtual void hideUtilizationTable() = 0;
    virtual void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints) = 0;
    virtual void requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints) = 0;
};
