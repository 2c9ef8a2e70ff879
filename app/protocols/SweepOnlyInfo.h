#pragma once

#include <cstdint>
#include <string>

struct HardwareInfo;

// Sets the hardware-record fields that the families without a power path
// (10, 11 and 12) fill alike, with every band, feature, range and
// calibration of the sub-GHz, 2.4 and 5 GHz slots cleared: identity,
// attenuator, timing, the default heat-map rows and the emptied power
// scales. The caller then sets the bands and features it has. Fields of the
// 6 GHz slot are left alone.
void fillSweepOnlyInfo(HardwareInfo& info, uint8_t product, uint8_t version, uint8_t candidate,
                       const std::string& siliconId);
