#include "ui/menus/AttenuationTitles.h"

#include "records/Format.h"
#include "records/HardwareInfo.h"

#include <algorithm>

std::string attenuationTitle(const HardwareInfo& hardware, int index)
{
    const size_t count = std::min<size_t>(hardware.attenuationStepCount, hardware.attenuationSteps.size());
    if (index < 0 || static_cast<size_t>(index) >= count)
        return "UNKNOWN";
    return formatString("%g dBm", static_cast<double>(hardware.attenuationSteps[static_cast<size_t>(index)]));
}
