/*
 * Brings the settings a capture was recorded under into the current ones, in two separate steps: a
 * check of whole records and a copy of chosen fields. The copy takes values as they are and does
 * not call the check, so settings read from a store have to pass checkReplayedSettings first.
 */
#include "state/ReplayedSettings.h"

#include "state/SettingsChecks.h"

void copyReplayedFields(const ReplayedSettings& from, CommonSettings& common, SpectrumSettings& spectrum,
                        PowerSettings& power)
{
    common.externalAttenuation = from.common.externalAttenuation;
    common.internalAttenuationIndex = from.common.internalAttenuationIndex;
    common.displayMode = from.common.displayMode;
    spectrum.band = from.spectrum.band;
    spectrum.subGhzRegion = from.spectrum.subGhzRegion;
    // selectedChannel, persistenceSeconds and measurementSlots are not copied, so the target keeps
    // its own.
    const PowerSettings& p = from.power;
    power.timeScaleIndex = p.timeScaleIndex;
    power.amplitudeScaleIndex = p.amplitudeScaleIndex;
    power.triggerPosition = p.triggerPosition;
    power.triggerHoldoff = p.triggerHoldoff;
    power.triggerAuto = p.triggerAuto;
    power.triggerPower = p.triggerPower;
    power.analogLevel = p.analogLevel;
    power.analogSlope = p.analogSlope;
    power.digitalType = p.digitalType;
    power.digitalSource1 = p.digitalSource1;
    power.digitalSource2 = p.digitalSource2;
    power.digitalSlope1 = p.digitalSlope1;
    power.digitalSlope2 = p.digitalSlope2;
}

// Fields that copyReplayedFields leaves out are checked and logged too.
void checkReplayedSettings(int64_t rowId, ReplayedSettings& settings)
{
    const SettingsSource source("Capture settings row", rowId);
    checkStoredSettings(source, settings.common);
    checkStoredSettings(source, settings.spectrum);
    checkStoredSettings(source, settings.power);
}
