/*
 * Resets a HardwareInfo record to a common baseline through unconditional assignments, so bands or
 * features set before the call are lost.
 */
#include "protocols/SweepOnlyInfo.h"

#include "protocols/CalibrationRanges.h"
#include "records/HardwareInfo.h"

void fillSweepOnlyInfo(HardwareInfo& h, uint8_t product, uint8_t version, uint8_t candidate,
                       const std::string& siliconId)
{
    h.product = product;
    h.version = version;
    h.candidate = candidate;
    h.identityExtra = {0, 0, 0};
    h.fpgaProtocol = h.fpgaVersion = 0;
    h.requiresAuthentication = h.hasBattery = 0;
    h.supportsSubGhz = h.supports900MHz = h.supports433MHz = h.supports315MHz = 0;
    h.supports2p4GHz = h.supports5GHz = h.supportsSsid = h.ssid2p4GHz = h.ssid5GHz = 0;
    h.supportsPower = h.supportsAttenuator = h.supportsRssiZoom = h.ssidWithoutScanPhases = 0;
    h.siliconId = siliconId;
    // attenuatorPresent is set even though supportsAttenuator was cleared above, and the step
    // table stays empty with a count of 0.
    h.attenuatorPresent = 1;
    h.attenuationSteps.fill(0.0f);
    h.attenuationStepCount = 0;
    h.attenuationExtra = 0;
    h.keepPolling = 0;
    h.powerTracePoints = 0;
    for (size_t i = 0; i < 3; ++i) {
        h.heatMapRows[i] = 256;
        h.noiseFloorRaw[i] = 0;
    }
    // The third sweep slot gets a period five times as long as the first two.
    h.sweepPeriodSeconds[0] = 0.25f;
    h.sweepPeriodSeconds[1] = 0.25f;
    h.sweepPeriodSeconds[2] = 1.25f;
    h.powerTracePeriodSeconds = 0.1f;
    h.ssidFirstDelaySeconds = 0.0f;
    h.ssidNextDelaySeconds = 4.0f;
    h.powerTimeScales.clear();
    h.powerAmplitudeScales.clear();
    // Unlike 0, -1 can't be a position in a list, so it stands for no index.
    h.rollThresholdIndex = -1;
    h.rollBaseIndex = -1;
    h.powerRange = h.subGhzRange = h.range2p4GHz = h.range5GHz = absentRange;
    h.powerCalibration = h.subGhzCalibration = h.calibration2p4GHz = h.calibration5GHz = Calibration{};
}
