#include "protocols/PowerTrigger.h"

#include "records/PowerSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A sample count clamped into what an unsigned 32-bit field holds (NaN and
// negatives give 0).
uint32_t toSampleCount(float samples)
{
    if (!(samples > 0.0f))
        return 0;
    if (samples >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(samples);
}

// The analog level as a raw byte: rounded down for a rising slope, up for a
// falling one.
uint16_t triggerLevel(float raw, bool rising)
{
    if (!(raw > 0.0f))
        return 0;
    raw = std::min(raw, 255.0f);
    return static_cast<uint16_t>(rising ? std::floor(raw) : std::ceil(raw));
}

} // namespace

PowerTriggerFields computePowerTriggerFields(const PowerSettings& s, const PowerTriggerInputs& in)
{
    PowerTriggerFields f;
    if (s.triggerPower != TriggerSource::digital) {
        const float raw = (s.analogLevel - in.attenuationOffset - in.powerOffset) / in.powerMultiplier;
        f.level = triggerLevel(raw, s.analogSlope != TriggerSlope::falling);
        f.slope = static_cast<uint8_t>(s.analogSlope);
    } else {
        if (s.digitalType <= 3)
            f.digitalType = static_cast<uint8_t>(s.digitalType + 1);
        f.sources = static_cast<uint8_t>((s.digitalSource1 & 0x0F) | (s.digitalSource2 << 4));
        f.slope = s.digitalSlope2 != 0 ? 3 : 0;
    }

    const float window = in.secondsPerDivision * 10.0f;
    const float rate = static_cast<float>(in.tracePoints) / window;
    const uint32_t offset = toSampleCount((window * 0.5f + s.triggerPosition) * rate);
    const uint32_t end = toSampleCount(rate * s.triggerHoldoff);
    const uint32_t span = (offset > 0 && offset <= end) ? end - offset : end;
    f.offset = offset;
    f.holdoff = std::max({1u, span, offset});
    return f;
}
