#pragma once

#include <string>

struct HardwareInfo;

// The title of the instrument's internal attenuator step at index, from the
// step table it reported ("8 dBm"); "UNKNOWN" past the table.
std::string attenuationTitle(const HardwareInfo& hardware, int index);
